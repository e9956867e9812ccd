#pragma once
#include "support/FakeRelay.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <functional>
#include <optional>

// A calibrated sensor behind a tFakeRelay, for transcripts: its converter constants, mode and
// table letter, two tables of "key,value" points with their ranges, the table commands (OPEN,
// LENGTH, GET, CLEAR, MIN_VALUE=, MAX_VALUE=, POINT=, CLOSE) and the generic queries. Tests change
// the fields to make it answer otherwise.
struct tTableSensor {
    struct tTable {
        QByteArray Min = "0";
        QByteArray Max = "50";
        QList<QPair<QByteArray, QByteArray>> Points{{"1000", "10"}, {"2000", "20"}};
    };
    tTable Base, User;
    QByteArray AdcRef = "3.3";
    QByteArray AdcDrop = "4096";
    QByteArray Mode = "L";
    QByteArray Table = "B";
    QByteArray Raw = "1.234";
    // The answer to "LENGTH" when set (an empty one: no usable answer); else the point count.
    std::optional<QByteArray> Length;
    // Runs when "LENGTH" is answered (to close a window in the middle of a copy, say).
    std::function<void()> OnLength;
    char Open = 0;

    tTable& OpenTable() { return Open == 'U' ? User : Base; }

    QByteArray Answer(const QByteArray& request, int length)
    {
        const auto text = [](const QByteArray& t) { return tFakeRelay::Padded(t); };
        if (request == "ADC_REF")
            return text(AdcRef);
        if (request == "ADC_DROP")
            return text(AdcDrop);
        if (request == "MODE=?")
            return Mode;
        if (request == "TABLE=?")
            return Table;
        if (request == "RAW")
            return text(Raw);
        if (request == "MIN_VALUE=?")
            return text(Open ? OpenTable().Min : QByteArray("-10"));
        if (request == "MAX_VALUE=?")
            return text(Open ? OpenTable().Max : QByteArray("10"));
        if (request == "MIN_FREQ=?")
            return text("20000");
        if (request == "MAX_FREQ=?")
            return text("1000000");
        if (request == "FREQ=?")
            return text("20000");
        if (request == "CAPTION=?" || request == "UNITS=?")
            return text("");
        if (request == "OPEN U" || request == "OPEN B")
            Open = request.back();
        else if (request == "CLOSE")
            Open = 0;
        else if (request == "LENGTH") {
            if (OnLength)
                OnLength();
            return Length ? *Length : QByteArray(1, char(OpenTable().Points.size()));
        } else if (request.startsWith("GET ")) {
            const int i = request.mid(4).toInt();
            if (i < 1 || i > OpenTable().Points.size())
                return text("");
            const auto& p = OpenTable().Points[i - 1];
            return text(p.first + ',' + p.second);
        } else if (request == "CLEAR")
            OpenTable().Points.clear();
        else if (request.startsWith("MIN_VALUE="))
            OpenTable().Min = request.mid(10);
        else if (request.startsWith("MAX_VALUE="))
            OpenTable().Max = request.mid(10);
        else if (request.startsWith("POINT=")) {
            const QByteArray point = request.mid(6);
            const qsizetype comma = point.indexOf(',');
            OpenTable().Points.append({point.left(comma), point.mid(comma + 1)});
        } else if (request.startsWith("TABLE=") || request.startsWith("MODE="))
            (request.startsWith("TABLE=") ? Table : Mode) = request.mid(request.indexOf('=') + 1);
        return length == 0 ? tFakeRelay::Ok() : QByteArray();
    }

    // Puts the sensor behind the relay (nothing scripted besides).
    void Install(tFakeRelay& relay)
    {
        relay = tFakeRelay();
        relay.Otherwise([this](const QByteArray& request, int length) { return Answer(request, length); });
    }
};
