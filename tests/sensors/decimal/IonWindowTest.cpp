// The ion-selective electrode windows, opened by their class names as the factory opens them,
// against a stateful electrode sensor behind the fake relay and against the simulated hub.
#include "hubsim/Encoding.h"
#include "platform/Action.h"
#include "platform/Exception.h"
#include "platform/ValueListEditor.h"
#include "platform/chart/Axis.h"
#include "platform/chart/LineMarker.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "sensors/decimal/V957FM.h"
#include "sensors/decimal/V957_ChooseFM.h"
#include "sensors/decimal/V997FM.h"
#include "sensors/decimal/V9X3FM.h"
#include "support/SensorWindowHarness.h"
#include "windows/CalibrateFM.h"
#include "windows/CalibrationSession.h"
#include "windows/IonChannel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <map>

namespace {

using Ex = tFakeRelay::tExchange;

// An electrode sensor of two channels: the quantity and table each channel uses, the ranges,
// captions and units it reports for them, and its tables per channel and letter behind "OPEN=" and
// "OPEN ". Answers are what the hub would send (39-byte texts, single bytes).
struct tIonSensor {
    // A fresh table has two rows, so reading an untouched one means a "LENGTH" answer of 2
    // followed by "GET 1" and "GET 2". Values stay as text, so the tests can compare exactly what
    // was written.
    struct tTable {
        QByteArray Min = "0", Max = "14";
        std::vector<std::pair<QByteArray, QByteArray>> Points{{"-100", "2"}, {"100", "9"}};
    };
    // These defaults describe a voltage channel on its base table, which gives the axis caption
    // "Напряжение, мВ" and the range -1000 .. 1000 that many tests expect without setting
    // anything.
    struct tChannel {
        QByteArray Sensor = "0";
        QByteArray Table = "B";
        QByteArray Min = "-1000", Max = "1000";
        QByteArray Caption = "\xCD\xE0\xEF\xF0\xFF\xE6\xE5\xED\xE8\xE5"; // "Напряжение" in Windows-1251
        QByteArray Units = "\xEC\xC2";                                   // "мВ"
    };
    tChannel Channels[2];
    // Keyed by channel and table letter; an entry comes into being the first time it is asked for.
    std::map<std::pair<int, char>, tTable> Tables;
    // The table between an "OPEN" and its "CLOSE". While it is set, requests without a channel
    // digit refer to this table.
    std::optional<std::pair<int, char>> Open;
    QByteArray Raw = "12.5";

    // operator[] creates a default two-row table for a new key, so the lookup cannot fail and a
    // test may fill a table before the window opens it.
    tTable& Table(int channel, char letter) { return Tables[{channel, letter}]; }

    // The handlers capture `this`, so the sensor must stay at its address for as long as the relay
    // may ask it something.
    void Install(tFakeRelay& relay)
    {
        // The same request text has two meanings: with a table open it reads that table's limit,
        // otherwise it gets the fixed -10 (or 10 for the maximum). The channels' own ranges are
        // asked for with a digit, as in "MIN_VALUE0=?".
        relay.Answer("MIN_VALUE=?", [this](const QByteArray&, int) {
                 return tFakeRelay::Padded(Open ? Table(Open->first, Open->second).Min : QByteArray("-10"));
             })
            .Answer("MAX_VALUE=?", [this](const QByteArray&, int) {
                return tFakeRelay::Padded(Open ? Table(Open->first, Open->second).Max : QByteArray("10"));
            })
            .Otherwise([this](const QByteArray& request, int length) { return Answer(request, length); });
    }

    // Opening and closing come first, then the open table, then the raw value and the channels.
    // Writes are stored without returning and fall through to the last line, which acknowledges
    // them.
    QByteArray Answer(const QByteArray& request, int length)
    {
        const QByteArray ok = tFakeRelay::Ok();
        // "OPEN=1,U,3" opens channel 1's table 'U'; the third part, the electrode number, is not
        // stored. A missing letter becomes '?', a key of its own, so it cannot touch the 'B' or
        // 'U' table.
        if (request.startsWith("OPEN=")) {
            const QList<QByteArray> parts = request.mid(5).split(',');
            Open = std::make_pair(parts.value(0).toInt(), parts.value(1).isEmpty() ? '?' : parts.value(1)[0]);
            return ok;
        }
        // The one-channel form: "OPEN U" takes its last character as the letter, and the channel
        // is 0.
        if (request.startsWith("OPEN ")) {
            Open = std::make_pair(0, request.back());
            return ok;
        }
        if (request == "CLOSE") {
            Open.reset();
            return ok;
        }
        // With no table open these requests change nothing, so a write sent before "OPEN" or after
        // "CLOSE" shows up as a missing change in Tables.
        if (Open) {
            tTable& t = Table(Open->first, Open->second);
            // The count is sent as one raw byte, not as digits: three rows give the byte 3.
            if (request == "LENGTH")
                return QByteArray(1, char(t.Points.size()));
            // Rows are numbered from 1, so "GET 1" reads Points[0] and answers "-100,2" for a
            // fresh table. A number outside the table makes at() throw.
            if (request.startsWith("GET ")) {
                const int i = request.mid(4).toInt();
                return tFakeRelay::Padded(t.Points.at(size_t(i - 1)).first + ',' + t.Points.at(size_t(i - 1)).second);
            }
            // Drops the rows but keeps Min and Max, which change through their own writes.
            if (request == "CLEAR")
                t.Points.clear();
            // Skips the ten characters of "MIN_VALUE=" and keeps the rest as typed, so "3,5"
            // retains its comma. The "=?" query shares this prefix and would be stored as "?",
            // which is why Install gives it a handler of its own.
            if (request.startsWith("MIN_VALUE="))
                t.Min = request.mid(10);
            if (request.startsWith("MAX_VALUE="))
                t.Max = request.mid(10);
            // "POINT=-100,2" appends the pair "-100" and "2"; rows therefore keep the order in
            // which they were sent.
            if (request.startsWith("POINT=")) {
                const QList<QByteArray> kv = request.mid(6).split(',');
                t.Points.emplace_back(kv.value(0), kv.value(1));
            }
        }
        if (request == "RAW")
            return tFakeRelay::Padded(Raw);
        // The digit directly after the word picks the channel, which also keeps "MIN_VALUE1=..."
        // apart from the open table's "MIN_VALUE=...".
        for (int c : {0, 1}) {
            const QByteArray d = QByteArray::number(c);
            tChannel& ch = Channels[c];
            const std::pair<const char*, QByteArray*> keys[] = {{"SENSOR", &ch.Sensor}, {"MIN_VALUE", &ch.Min},
                                                                {"MAX_VALUE", &ch.Max}, {"CAPTION", &ch.Caption},
                                                                {"UNITS", &ch.Units}};
            for (const auto& [word, value] : keys) {
                // The query has to be tested before the write below, because "SENSOR0=?" also
                // begins with "SENSOR0=" and would overwrite the value with "?".
                if (request == word + d + "=?")
                    return tFakeRelay::Padded(*value);
                // The 2 covers the channel digit and the equals sign: for "SENSOR1=3" the value
                // starts at 6 + 2 = 8, leaving "3".
                if (request.startsWith(word + d + '='))
                    *value = request.mid(qsizetype(strlen(word)) + 2);
            }
            // The letter goes out bare instead of padded to a text, matching the answer length of
            // 1 the window asks with.
            if (request == "TABLE" + d + "=?")
                return ch.Table;
            if (request.startsWith("TABLE" + d + '='))
                ch.Table = request.mid(7);
        }
        // A length of 0 marks a command that expects just an acknowledgement. An unrecognised
        // query gets an empty answer.
        return length == 0 ? ok : QByteArray();
    }
};

// Joins the stateful sensor to the harness and supplies scripts for the two dialogs of a table
// edit. A test changes Sensor, opens a window, queues the dialog and message answers in the order
// they will appear, triggers the action, and then compares the requests sent.
class IonWindowTest : public tSensorWindowHarness {
protected:
    // Installed before a window can be opened, because opening one already sends the channel
    // queries.
    IonWindowTest() { Sensor.Install(Main.Relay); }

    // Opens the window in slot 1, the same number the manual-point test uses as its mask bit and
    // the hub test as its port.
    template <class W>
    W* OpenWindow(const char* className, const char* code)
    {
        W* w = OpenClass<W>(QLatin1String(className), 1, QLatin1String(code));
        // A second window opened in the same test takes over this entry; the pointer to the first
        // one remains with the test.
        if (w)
            Main.Windows[1] = w;
        return w;
    }
    TfmV957* V957() { return OpenWindow<TfmV957>("TfmV957", "V957"); }
    TfmV9X3* V9X3() { return OpenWindow<TfmV9X3>("TfmV9X3", "V973"); }

    // The requests sent from the first one that starts with Prefix on, the raw polls left out.
    QList<QByteArray> SentFrom(const QByteArray& prefix) const
    {
        QList<QByteArray> out;
        for (const QByteArray& r : Main.Relay.Requests()) {
            // Skips everything until the prefix first matches; from then on later requests are
            // kept whatever they start with. If nothing matches the result is empty, so a check
            // that something is absent also passes when no edit began.
            if (out.isEmpty() && !r.startsWith(prefix))
                continue;
            if (r != "RAW")
                out << r;
        }
        return out;
    }

    // The table dialog of an edit: the points read by tmGet's tick, then Edit, then OK (or
    // Cancel when Ok is false).
    tFakePrompts::tDialogScript Calibrate(TfmCalibrate** seen, std::function<void(TfmCalibrate&)> edit, bool ok = true)
    {
        // The script runs later, inside the dialog's execution, so whatever `seen` and the
        // captures of `edit` point to must still exist then.
        return [seen, edit, ok](QDialog& d) {
            auto& dialog = static_cast<TfmCalibrate&>(d);
            if (seen)
                *seen = &dialog;
            // The session is found through the dialog's parent, the window that owns it, so the
            // script needs no window argument.
            auto* owner = static_cast<TfmMeasureMDI*>(dialog.parentWidget());
            tCalibrationSession* session = owner->findChild<tCalibrationSession*>();
            // Either the read-out is waiting for its timer or the count shows -1; in any other
            // state the call below would not stand in for a tick.
            EXPECT_TRUE(session->tmGet->isActive() || dialog.lbeCount->text() == QLatin1String("-1"));
            // Called directly instead of waiting for the timer. One call fetches all the rows, so
            // `edit` sees the complete table.
            session->ReadPoints();
            if (edit)
                edit(dialog);
            (ok ? dialog.bbOk : dialog.bbCancel)->click();
            // The result set by the clicked button, not a fixed value: an OK that the dialog
            // refuses is not reported as accepted.
            return dialog.result();
        };
    }
    // "Выбор калибровки" answered with the channel, table and electrode items.
    tFakePrompts::tDialogScript Choose(int channel, int table, int electrode, int* electrodes = nullptr)
    {
        return [=](QDialog& d) {
            auto& choose = static_cast<TfmV957_Choose&>(d);
            EXPECT_EQ(choose.windowTitle(), QStringLiteral("Выбор калибровки"));
            // Counted while the dialog is open, since the number of electrodes on offer depends on
            // the window that opened it.
            if (electrodes)
                *electrodes = int(choose.rgbSensor->findChildren<QAbstractButton*>().size());
            // The arguments are item positions from 0. Choose(1, 1, 2) leads to "OPEN=1,U,3": the
            // channel goes out as it is, table item 0 is 'B' and 1 is 'U', and the electrode is
            // sent one higher.
            TfmV957_Choose::SetItemIndex(*choose.rgbChannel, channel);
            TfmV957_Choose::SetItemIndex(*choose.rgbTable, table);
            TfmV957_Choose::SetItemIndex(*choose.rgbSensor, electrode);
            return int(QDialog::Accepted);
        };
    }

    // Shared by the constructor's handlers and the test bodies. A change made after a window has
    // opened reaches that window only when it asks again.
    tIonSensor Sensor;
};

// The six queries in the order a window sends them for one channel on connecting; comparing lists
// checks that order too.
QList<QByteArray> ChannelQueries(char d)
{
    QList<QByteArray> out;
    for (const char* word : {"SENSOR", "TABLE", "MIN_VALUE", "MAX_VALUE", "CAPTION", "UNITS"})
        out << QByteArray(word) + d + "=?";
    return out;
}

// --- connection ---------------------------------------------------------------------------------

TEST_F(IonWindowTest, InitAsksEachChannelAndShowsWhatTheSensorUses)
{
    // Set before the window opens, so that the connection itself reads these values.
    Sensor.Channels[0].Sensor = "7";
    Sensor.Channels[0].Min = "0";
    // The decimal comma is deliberate: the axis maximum below must come out as 0.5.
    Sensor.Channels[0].Max = "0,5";
    Sensor.Channels[0].Caption = "a(Pb)";
    // Without units the axis caption is the bare "a(Pb)"; channel 1, which has units, shows them
    // after a comma.
    Sensor.Channels[0].Units = "";
    Sensor.Channels[1].Table = "U";
    TfmV957* w = V957();
    ASSERT_NE(w, nullptr);
    QList<QByteArray> expected = ChannelQueries('0') + ChannelQueries('1');
    EXPECT_EQ(SentFrom("SENSOR0"), expected);
    const auto& t = Main.Relay.Transcript();
    const auto table1 = std::find_if(t.begin(), t.end(), [](const Ex& e) { return e.Request == "TABLE1=?"; });
    ASSERT_NE(table1, t.end());
    EXPECT_EQ(table1->AnswerLength, 1);

    auto* cb0 = Child<QComboBox>(w, QStringLiteral("cbCh0"));
    auto* cb1 = Child<QComboBox>(w, QStringLiteral("cbCh1"));
    EXPECT_EQ(cb0->currentText(), QStringLiteral("Активность Pb"));
    EXPECT_EQ(cb1->currentIndex(), 0);
    EXPECT_EQ(cb0->count(), 11);
    EXPECT_TRUE(Child<QToolButton>(w, QStringLiteral("tbCh0Base"))->isChecked());
    EXPECT_TRUE(Child<QToolButton>(w, QStringLiteral("tbCh1User"))->isChecked());
    EXPECT_FALSE(Child<QToolButton>(w, QStringLiteral("tbCh1Base"))->isChecked());
    EXPECT_EQ(w->Plot0->leftAxis().caption(), QStringLiteral("a(Pb)"));
    EXPECT_EQ(w->Plot0->leftAxis().max(), 0.5);
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("Напряжение, мВ"));
    EXPECT_EQ(w->Plot1->leftAxis().min(), -1000);
    EXPECT_EQ(Child<QLabel>(w, QStringLiteral("lbCh1"))->text(), QStringLiteral("Канал 2:"));
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("tbYAxis"))->isHidden());

    // The one-channel window asks for channel 0 alone and starts without a quantity.
    Main.Relay.ClearTranscript();
    // Names no item of the list, so the combo must end with no selection instead of falling back
    // to the first item.
    Sensor.Channels[0].Sensor = "x";
    TfmV9X3* one = V9X3();
    EXPECT_EQ(SentFrom("SENSOR0"), ChannelQueries('0'));
    EXPECT_EQ(Child<QComboBox>(one, QStringLiteral("cbCh0"))->currentIndex(), -1);
    EXPECT_EQ(ComboItems(Child<QComboBox>(one, QStringLiteral("cbCh0"))),
              QStringList({QStringLiteral("Напряжение"), QStringLiteral("Показатель активности"), QStringLiteral("Активность")}));
    // With a single channel there is neither a second chart nor a numbered channel label.
    EXPECT_EQ(one->findChild<chart::Plot*>(QStringLiteral("Plot1")), nullptr);
    EXPECT_EQ(one->findChild<QLabel*>(QStringLiteral("lbCh0")), nullptr);
}

TEST_F(IonWindowTest, QuantityAnswersSelectOnlyAnItemTheyName)
{
    // "10" leaves item 3 selected although the list has eleven items and so an index 10. "x"
    // clears the selection, while an empty answer keeps it.
    struct tCase {
        QByteArray answer;
        int before;
        int after;
    } cases[] = {{"7", 0, 7}, {"10", 3, 3}, {"x", 3, -1}, {"", 3, 3}};
    TfmV957* w = V957();
    auto* cb = Child<QComboBox>(w, QStringLiteral("cbCh0"));
    for (const tCase& c : cases) {
        // setCurrentIndex does not emit activated(), so preparing the starting item does not count
        // as a user's choice.
        cb->setCurrentIndex(c.before);
        Sensor.Channels[0].Sensor = c.answer;
        Main.Relay.ClearTranscript();
        w->SendCommand("SENSOR0=?", 39);
        EXPECT_EQ(cb->currentIndex(), c.after) << c.answer.constData();
        // Selecting from an answer sends nothing.
        EXPECT_EQ(Main.Relay.Requests(), QList<QByteArray>({"SENSOR0=?"}));
    }
}

TEST_F(IonWindowTest, BadAnswersLeaveTheControlsAndRanges)
{
    TfmV957* w = V957();
    auto* base = Child<QToolButton>(w, QStringLiteral("tbCh1Base"));
    ASSERT_TRUE(base->isChecked());
    // A table letter the window does not know.
    Sensor.Channels[1].Table = "X";
    // Queued beforehand because the box is shown and answered while SendCommand is still running.
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("TABLE1=?", 1);
    ASSERT_EQ(Prompts.Records().size(), 1);
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Warning"));
    EXPECT_EQ(Prompts.Records()[0].Kind, tMsgKind::Warning);
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Unknown Table1 response."));
    EXPECT_TRUE(base->isChecked());

    // A range that is no number: the conversion error, the range kept.
    Sensor.Channels[1].Max = "lots";
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("MAX_VALUE1=?", 39);
    EXPECT_EQ(Prompts.Records().size(), 2);
    // The earlier maximum survives: the failed conversion must not leave a half-applied or zero
    // range on the axis.
    EXPECT_EQ(w->Plot1->leftAxis().max(), 1000);

    // An error answer reaches no handler.
    Main.Relay.Answer("SENSOR1=?", tFakeRelay::Error());
    // An item other than the sensor's quantity 0, so any handling of the answer that touched the
    // selection would show.
    Child<QComboBox>(w, QStringLiteral("cbCh1"))->setCurrentIndex(4);
    Prompts.AnswerMessage(mbOK);
    w->SendCommand("SENSOR1=?", 39);
    EXPECT_EQ(Child<QComboBox>(w, QStringLiteral("cbCh1"))->currentIndex(), 4);
    // Every queued box answer was used, which proves that the error answer raised its message.
    EXPECT_EQ(Prompts.Pending(), 0);
}

TEST_F(IonWindowTest, SwitchingAQuantityOrTableTellsTheSensorAndRereadsTheChannel)
{
    TfmV957* w = V957();
    Main.Relay.ClearTranscript();
    // The fake sensor does not derive these from the quantity, so the test sets what the new
    // quantity would report. Seeing them on the axis proves that the channel was read again.
    Sensor.Channels[1].Caption = "pCa";
    Sensor.Channels[1].Units = "";
    Sensor.Channels[1].Max = "14";
    auto* cb = Child<QComboBox>(w, QStringLiteral("cbCh1"));
    // Both calls are needed to act as the user: the first changes the item, the second emits the
    // signal the window reacts to.
    cb->setCurrentIndex(3);
    emit cb->activated(3);
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"SENSOR1=3", 0}, {"TABLE1=?", 1}, {"MIN_VALUE1=?", 39},
                                                        {"MAX_VALUE1=?", 39}, {"CAPTION1=?", 39}, {"UNITS1=?", 39}}));
    EXPECT_EQ(Sensor.Channels[1].Sensor, "3");
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("pCa"));
    EXPECT_EQ(w->Plot1->leftAxis().max(), 14);

    Main.Relay.ClearTranscript();
    Child<QToolButton>(w, QStringLiteral("tbCh0User"))->click();
    // A change of table rereads the range alone; the quantity is the same, so caption and units
    // are not asked for.
    EXPECT_EQ(Main.Relay.Transcript(), (std::vector<Ex>{{"TABLE0=U", 0}, {"MIN_VALUE0=?", 39}, {"MAX_VALUE0=?", 39}}));
    EXPECT_TRUE(Child<QToolButton>(w, QStringLiteral("tbCh0User"))->isChecked());
    EXPECT_FALSE(Child<QToolButton>(w, QStringLiteral("tbCh0Base"))->isChecked());
}

// --- table edits --------------------------------------------------------------------------------

TEST_F(IonWindowTest, AnEditOfTheSecondChannelReadsItsTableAndClosesIt)
{
    Sensor.Table(1, 'U').Points = {{"-50", "1"}, {"0", "4"}, {"50", "7"}};
    TfmV957* w = V957();
    Main.Relay.ClearTranscript();
    TfmCalibrate* seen = nullptr;
    // The choice comes up first and the table dialog second, so the answers are queued in that
    // order.
    Prompts.AnswerDialog(Choose(1, 1, 2));
    Prompts.AnswerDialog(Calibrate(&seen, [&](TfmCalibrate& d) {
        EXPECT_EQ(d.vleData->Strings(), QStringList({"-50=1", "0=4", "50=7"}));
        EXPECT_EQ(d.lbeMin->text(), QStringLiteral("0"));
        EXPECT_EQ(d.Table(), 'U');
        EXPECT_EQ(w->CalibrationDialog(), &d);
        EXPECT_FALSE(d.pnButtons->isHidden());
        // The timer belonging to the current value runs while the dialog is open; the line below
        // makes one poll by hand, and the sensor's Raw text appears in the dialog.
        EXPECT_TRUE(w->tmCalibrate->isActive());
        w->Session().PollRaw();
        EXPECT_EQ(d.lbeCurrent->text(), QStringLiteral("12.5"));
    }, false));
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // A cancelled edit goes from the last "GET" straight to "CLOSE", with no write between. The
    // edited channel's range is then reread using its digit, as the open table's requests carry
    // none.
    EXPECT_EQ(SentFrom("OPEN"), QList<QByteArray>({"OPEN=1,U,3", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1", "GET 2",
                                                  "GET 3", "CLOSE", "MIN_VALUE1=?", "MAX_VALUE1=?"}));
    EXPECT_EQ(w->CalibrationDialog(), nullptr);
    for (QTimer* timer : {w->tmGet, w->tmCalibrate, w->tmSet})
        EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Sensor.Table(1, 'U').Points.size(), 3u);

    // The electrode window of nitrate and chloride ions offers two electrodes.
    TfmV997* nitrate = OpenWindow<TfmV997>("TfmV997", "V997");
    EXPECT_EQ(Child<QComboBox>(nitrate, QStringLiteral("cbCh0"))->count(), 3);
    Main.Relay.ClearTranscript();
    int electrodes = 0;
    Prompts.AnswerDialog(Choose(0, 0, 1, &electrodes));
    Prompts.AnswerDialog(Calibrate(nullptr, {}, false));
    ASSERT_TRUE(ExecuteAction(nitrate, QStringLiteral("acToolsCalibrate")));
    EXPECT_EQ(electrodes, 2);
    // Electrode item 1 is sent as 2, and table item 0 as 'B'.
    EXPECT_EQ(SentFrom("OPEN").value(0), "OPEN=0,B,2");

    // A cancelled choice sends nothing.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(int(QDialog::Rejected));
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // Not even "OPEN" or "CLOSE" may appear, as no table was opened.
    EXPECT_TRUE(Main.Relay.Requests().isEmpty());
}

TEST_F(IonWindowTest, AClearedUserTableIsWrittenAsItsRangeAloneIntoTheEditedChannel)
{
    TfmV957* w = V957();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(Choose(1, 1, 0));
    Prompts.AnswerDialog(Calibrate(nullptr, [](TfmCalibrate& d) {
        d.sbDropAllClick();
        d.lbeMin->setText(QStringLiteral("3,5"));
        d.lbeMax->setText(QStringLiteral("9"));
    }));
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // "CLEAR" comes before the new range, and with no rows left there is no "POINT=". The minimum
    // goes out as "3,5", exactly as typed.
    EXPECT_EQ(SentFrom("OPEN"), QList<QByteArray>({"OPEN=1,U,1", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1",
                                                  "GET 2", "CLEAR", "MIN_VALUE=3,5", "MAX_VALUE=9", "CLOSE",
                                                  "MIN_VALUE1=?", "MAX_VALUE1=?"}));
    EXPECT_TRUE(Sensor.Table(1, 'U').Points.empty());
    EXPECT_EQ(w->CalibrationDialog(), nullptr);
    // Channel 0 keeps its range: a run puts each channel's own on its chart.
    w->OnStart();
    // Channel 1 was given 3.5 .. 9; a range stored for the wrong channel would show up here.
    EXPECT_EQ(w->Plot0->leftAxis().min(), -1000);
    EXPECT_EQ(w->Plot0->leftAxis().max(), 1000);
    w->OnStop();
}

TEST_F(IonWindowTest, EveryEditEndsWithCloseEvenWhenItFails)
{
    TfmV957* w = V957();
    // An error inside the edit.
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(Choose(0, 0, 0));
    // Thrown from inside the dialog's execution, so the window has to close the table while the
    // error unwinds. The message answer queued next is for the box that reports it.
    Prompts.AnswerDialog([](QDialog&) -> int { throw Exception(QStringLiteral("boom")); });
    Prompts.AnswerMessage(mbOK);
    ExecuteAction(w, QStringLiteral("acToolsCalibrate"));
    // Compares everything from the first "CLOSE" on, so a second "CLOSE" or a late write would
    // fail the test too.
    EXPECT_EQ(Main.Relay.Requests().mid(Main.Relay.Requests().indexOf("CLOSE")),
              QList<QByteArray>({"CLOSE", "MIN_VALUE0=?", "MAX_VALUE0=?"}));
    EXPECT_EQ(w->CalibrationDialog(), nullptr);

    // No rows: nothing is asked for, the buttons come at the first tick.
    Sensor.Table(0, 'B').Points.clear();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(Choose(0, 0, 0));
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& dialog = static_cast<TfmCalibrate&>(d);
        EXPECT_TRUE(dialog.pnButtons->isHidden());
        // Stands in for the first timer tick, which has no row to fetch but must still bring up
        // the buttons.
        w->Session().ReadPoints();
        EXPECT_FALSE(dialog.pnButtons->isHidden());
        EXPECT_FALSE(dialog.bbOk->isEnabled()); // an empty base table cannot be confirmed
        return int(QDialog::Rejected);
    });
    ExecuteAction(w, QStringLiteral("acToolsCalibrate"));
    EXPECT_FALSE(SentFrom("OPEN").join(' ').contains("GET"));

    // A failed "LENGTH": no read-out starts; closing the dialog is a cancel.
    Main.Relay.Answer("LENGTH", tFakeRelay::Error());
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(Choose(0, 1, 0));
    Prompts.AnswerMessage(mbOK);
    Prompts.AnswerDialog([&](QDialog& d) {
        EXPECT_FALSE(w->tmGet->isActive());
        // The progress panel stays up because no read-out ever finishes.
        EXPECT_FALSE(static_cast<TfmCalibrate&>(d).pnProgress->isHidden());
        return int(QDialog::Rejected);
    });
    ExecuteAction(w, QStringLiteral("acToolsCalibrate"));
    // The range is still asked for after the failed count, and the table is closed although
    // nothing was read.
    EXPECT_EQ(SentFrom("OPEN"), QList<QByteArray>({"OPEN=0,U,1", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "CLOSE",
                                                  "MIN_VALUE0=?", "MAX_VALUE0=?"}));
}

TEST_F(IonWindowTest, TheOneChannelWindowAsksWhichTableAndRefusesABadRange)
{
    TfmV9X3* w = V9X3();
    Main.Relay.ClearTranscript();
    // The question picks the table: Yes opens 'U', No opens 'B', and Cancel leaves without a
    // request.
    Prompts.AnswerMessage(mbCancel);
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    EXPECT_TRUE(Main.Relay.Requests().isEmpty());
    EXPECT_EQ(Prompts.Records()[0].Text, QStringLiteral("Изменить пользовательскую таблицу?"));
    EXPECT_EQ(Prompts.Records()[0].Caption, QStringLiteral("Внимание"));

    // A range text that is no number: the upload sends nothing, the dialog stays, and Cancel
    // closes the table.
    Prompts.AnswerMessage(mbYes);
    Prompts.AnswerDialog([&](QDialog& d) {
        auto& dialog = static_cast<TfmCalibrate&>(d);
        w->Session().ReadPoints();
        dialog.lbeMax->setText(QStringLiteral("много"));
        // Queued from inside the script because this box appears only when OK is clicked in the
        // next statement.
        Prompts.AnswerMessage(mbOK);
        dialog.bbOk->click();
        EXPECT_NE(dialog.result(), int(QDialog::Accepted));
        EXPECT_FALSE(dialog.pnButtons->isHidden());
        dialog.bbCancel->click();
        return dialog.result();
    });
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // No "CLEAR" is sent: the range texts are checked before the first write, so a refused upload
    // leaves the sensor's table whole.
    EXPECT_EQ(SentFrom("OPEN"), QList<QByteArray>({"OPEN U", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1", "GET 2",
                                                  "CLOSE", "MIN_VALUE0=?", "MAX_VALUE0=?"}));
    EXPECT_EQ(Prompts.MessageTexts().back(), QStringLiteral("Введите вещественное число."));
    EXPECT_EQ(Prompts.Records().back().Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(Sensor.Table(0, 'U').Points.size(), 2u);

    // Yes then OK with a valid range writes the rows back as typed.
    Main.Relay.ClearTranscript();
    // No selects the base table, hence "OPEN B" in the requests below.
    Prompts.AnswerMessage(mbNo);
    Prompts.AnswerDialog(Calibrate(nullptr, [](TfmCalibrate& d) { d.lbeMin->setText(QStringLiteral("1.5")); }));
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // The whole table is written back, including the unchanged maximum of 14 and both rows: first
    // "CLEAR", then the range, then the points.
    EXPECT_EQ(SentFrom("OPEN"), QList<QByteArray>({"OPEN B", "LENGTH", "MIN_VALUE=?", "MAX_VALUE=?", "GET 1", "GET 2",
                                                  "CLEAR", "MIN_VALUE=1.5", "MAX_VALUE=14", "POINT=-100,2",
                                                  "POINT=100,9", "CLOSE", "MIN_VALUE0=?", "MAX_VALUE0=?"}));
}

TEST_F(IonWindowTest, ClosingTheWindowDuringAnEditClosesTheTable)
{
    TfmV957* w = V957();
    Main.Relay.ClearTranscript();
    Prompts.AnswerDialog(Choose(0, 0, 0));
    Prompts.AnswerDialog([&](QDialog& d) {
        QPointer<QDialog> dialog(&d);
        // Tears the window down while its dialog is still executing. The dialog is destroyed by
        // this call, so `d` must not be touched afterwards and the script returns a constant.
        w->Teardown();
        EXPECT_TRUE(dialog.isNull());
        return int(QDialog::Rejected);
    });
    ExecuteAction(w, QStringLiteral("acToolsCalibrate"));
    // Teardown and the end of the edit both pass through here, yet the table may be closed just
    // once.
    EXPECT_EQ(Main.Relay.Requests().count("CLOSE"), 1);
    // No range query may follow, since the window it would update has been torn down.
    EXPECT_EQ(Main.Relay.Requests().back(), "CLOSE");
}

// --- runs ---------------------------------------------------------------------------------------

TEST_F(IonWindowTest, PointsSitInTheMiddleOfTheirGroupPerChannel)
{
    TfmV957* w = V957();
    const double T = 1000e-6; // the standard answers' period
    RunPairs(w, {1, 2, 3}, {10, 20});
    // Point i lies at (i + 0.5) periods, the middle of its sample: 0.0005, 0.0015 and 0.0025 s.
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{T / 2, 1}, {T * 1.5, 2}, {T * 2.5, 3}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{T / 2, 10}, {T * 1.5, 20}}));
    // Shows the last value of both channels; the time is that of the longer line, 0.0025 s.
    EXPECT_EQ(StatusText(w), QStringLiteral("Напряжение, мВ = 3.0\tНапряжение, мВ = 20.0\tt, c = 0.0025"));

    // Groups of two never mix the channels, however the blocks interleave.
    w->edAVG->setText(QStringLiteral("2"));
    StartRun(w);
    FeedValues(w, {1}, 0);
    FeedValues(w, {10, 30}, 1);
    FeedValues(w, {3, 5}, 0);
    StopRun(w);
    // Samples 1 and 3 average to 2 at T, the middle of a group two periods long. The 5 has no
    // partner and leaves no point.
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{T, 2}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{T, 20}}));

    // The five and three points export as three rows.
    w->edAVG->setText(QStringLiteral("1"));
    RunPairs(w, {1, 2, 3, 4, 5}, {6, 7, 8});
    QStringList lines;
    w->ExportData(lines);
    // Rows end with the shorter line, so channel 0's fourth and fifth points are left out.
    EXPECT_EQ(lines, QStringList({QStringLiteral("t, c\t1: Напряжение, мВ\t2: Напряжение, мВ"), "0.0005\t1.0\t6.0",
                                  "0.0015\t2.0\t7.0", "0.0025\t3.0\t8.0"}));
    double v = 0;
    // Channel 1's last value is 8, whatever the length of channel 0's line.
    EXPECT_TRUE(w->GetValue(1, v));
    EXPECT_EQ(v, 8);
}

// A continued run keeps each line and pages its X axis to the line's last point; a new run
// starts the lines afresh.
TEST_F(IonWindowTest, AContinuedRunPagesEachChannel)
{
    TfmV957* w = V957();
    // Three samples reach 0.0025 s, just past this range, while channel 1's single sample stays
    // inside it.
    w->SetXRange(0, 0.002);
    RunPairs(w, {1, 2, 3}, {4});
    Main.ContinueChecked = true;
    StartRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")).size(), 3u);
    // The page keeps its width of 0.002: the last point at 0.0025 lies on the second page, 0.002
    // .. 0.004. Channel 1's point at 0.0005 leaves its axis on the first page.
    EXPECT_EQ(w->Plot0->bottomAxis().min(), 0.002);
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 0.004);
    EXPECT_EQ(w->Plot1->bottomAxis().min(), 0);
    StopRun(w);
    Main.ContinueChecked = false;
    StartRun(w);
    EXPECT_TRUE(Points(w, QStringLiteral("Line1")).empty());
    EXPECT_EQ(w->Plot0->bottomAxis().max(), 0.002);
    StopRun(w);
}

// A value above its chart moves the chart by a quarter of its own channel's range, not of the
// other channel's.
TEST_F(IonWindowTest, EachChartFollowsItsValuesByItsOwnRange)
{
    Sensor.Channels[1].Min = "0";
    Sensor.Channels[1].Max = "14";
    TfmV957* w = V957();
    StartRun(w);
    // 15 exceeds 14, so the chart moves up by 14 / 4 = 3.5 to 17.5, and 16 then fits without
    // another move. A quarter of channel 0's range would be 500.
    for (double v : {15.0, 16.0}) {
        FeedValues(w, {v}, 1);
        EXPECT_LE(w->Plot1->leftAxis().min(), v);
        EXPECT_GE(w->Plot1->leftAxis().max(), v);
    }
    EXPECT_EQ(w->Plot1->leftAxis().max(), 17.5);
    StopRun(w);
}

TEST_F(IonWindowTest, ARequestedManualPointReachesBothChannels)
{
    TfmV957* w = V957();
    Main.Mode = 3;
    StartRun(w);
    Main.Abscissa = 7;
    // Bit 1 stands for the window in slot 1. One request has to serve both channels, so the first
    // channel's point must not use it up for the second.
    Main.SavePointMask = 1u << 1;
    FeedValues(w, {1}, 0);
    FeedValues(w, {2}, 1);
    // Nothing was requested any more: no further point.
    FeedValues(w, {3}, 0);
    FeedValues(w, {4}, 1);
    StopRun(w);
    EXPECT_EQ(Points(w, QStringLiteral("Line0")), (std::vector<QPointF>{{7, 1}}));
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{7, 2}}));
    EXPECT_EQ(Main.SavePointMask, 0u);
}

TEST_F(IonWindowTest, RunsLockTheChannelsAndTheOneChannelWindowExportsEveryPoint)
{
    TfmV9X3* w = V9X3();
    StartRun(w);
    EXPECT_FALSE(Child<QComboBox>(w, QStringLiteral("cbCh0"))->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(w, QStringLiteral("tbCh0User"))->isEnabled());
    EXPECT_FALSE(w->acToolsCalibrate->isEnabled());
    EXPECT_TRUE(w->bb0->isHidden());
    FeedValues(w, {1, 2, 3}, 0);
    // Must be dropped: the export below still has three rows and the status still ends at 3.0.
    FeedValues(w, {9, 9}, 1); // no second channel here
    StopRun(w);
    EXPECT_TRUE(Child<QComboBox>(w, QStringLiteral("cbCh0"))->isEnabled());
    EXPECT_TRUE(w->acToolsCalibrate->isEnabled());
    EXPECT_FALSE(w->bb0->isHidden());
    QStringList lines;
    w->ExportData(lines);
    // One heading and three points; the heading carries no channel number, as there is a single
    // channel.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("t, c\tНапряжение, мВ"));
    EXPECT_EQ(StatusText(w), QStringLiteral("Напряжение, мВ = 3.0\tt, c = 0.0025"));
    // Its Y range goes onto its chart.
    w->SetYRange(-5, 5);
    EXPECT_EQ(w->Plot0->leftAxis().min(), -5);
}

// The decimal stream of both channels through the framework's decoder.
TEST_F(IonWindowTest, TheDecoderFeedsEachChannelItsOwnLine)
{
    TfmV957* w = V957();
    StartRun(w);
    using hubsim::EncodeDecimal;
    // The last argument is the channel, so the block holds channels 0, 1 and 0 in turn and the
    // decoder must sort them apart.
    FeedBytes(w, EncodeDecimal(-12.5, 2, 0) + EncodeDecimal(3.25, 2, 1) + EncodeDecimal(-13, 2, 0) + "\xF7");
    StopRun(w);
    ASSERT_EQ(Points(w, QStringLiteral("Line0")).size(), 2u);
    EXPECT_EQ(Points(w, QStringLiteral("Line0"))[1].y(), -13);
    // Channel 1's value comes second in the stream but is its own first sample, so it sits at half
    // a period.
    EXPECT_EQ(Points(w, QStringLiteral("Line1")), (std::vector<QPointF>{{0.0005, 3.25}}));
}

TEST_F(IonWindowTest, AClickInEitherChartReadsBothChannelsAtThatPoint)
{
    TfmV957* w = V957();
    w->resize(700, 600);
    w->show();
    // Before the first run ends the charts take no clicks.
    w->Channels().MouseUp(w->Channels()[0], Qt::LeftButton, 0);
    EXPECT_FALSE(w->LineMarker0->visible());

    RunPairs(w, {1, 2, 3}, {10, 20});
    Bus.Clear();
    // The click falls between points and takes the nearest one, index 1 at 0.0015 s; the marker's
    // tag holds that index in both charts.
    w->Channels().MouseUp(w->Channels()[1], Qt::LeftButton, 0.0016);
    EXPECT_TRUE(w->LineMarker1->visible());
    EXPECT_TRUE(w->LineMarker0->visible());
    EXPECT_EQ(w->LineMarker0->tag(), 1);
    EXPECT_EQ(w->Channels().LabelText(),
              QStringLiteral("Напряжение, мВ = 2.0\r\nНапряжение, мВ = 20.0\r\nt, c = 0.0015\r\ndt, c = 0.0015"));
    EXPECT_EQ(StatusText(w), QStringLiteral("Напряжение, мВ = 2.0\tНапряжение, мВ = 20.0"));
    // Messages are posted, not sent, so they reach Bus only after the queue is flushed. Moving
    // both markers must yield a single message.
    FlushPostedEvents();
    EXPECT_EQ(Bus.Ids(), QList<int>({WM_LINE_MARKER_MOVED}));

    // The third point is channel 0's alone: channel 1's marker stays where it was.
    w->Channels().MouseUp(w->Channels()[0], Qt::RightButton, 0.01);
    // 0.01 s is far beyond the data, so the marker lands on the last point, index 2 at 0.0025 s.
    EXPECT_EQ(w->StaticMarker0->tag(), 2);
    EXPECT_FALSE(w->StaticMarker1->visible());
    // The difference is the line marker's time minus the static marker's: 0.0015 - 0.0025 =
    // -0.001.
    EXPECT_EQ(w->Channels().LabelText(), QStringLiteral(" t, c = -0.001"));

    Bus.Clear();
    w->bb0->click();
    FlushPostedEvents();
    EXPECT_EQ(Bus.Ids().back(), WM_MARKERS_SYNC);
    EXPECT_EQ(Main.DataProcessCalls, 2);
}

// --- the simulated hub --------------------------------------------------------------------------

TEST_F(IonWindowTest, OnTheHubChannelsSwitchAndATableEditWritesTheSensorsTable)
{
    // The hub has to be in place before the window opens, because the window queries it on
    // connecting; position 1 of the list is the port used here.
    UseHub(QList<QByteArray>{"NULL", "V957"}, 1);
    TfmV957* w = V957();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("Напряжение, мВ"));
    EXPECT_EQ(w->Plot1->leftAxis().max(), 1000);
    auto* cb = Child<QComboBox>(w, QStringLiteral("cbCh1"));
    cb->setCurrentIndex(2);
    emit cb->activated(2);
    EXPECT_EQ(Hub().Config().Ports[1].IonChannels[1].Quantity, 2);
    EXPECT_EQ(w->Plot1->leftAxis().caption(), QStringLiteral("pX Pb"));
    EXPECT_EQ(w->Plot1->leftAxis().max(), 14);

    Prompts.AnswerDialog(Choose(1, 1, 1));
    Prompts.AnswerDialog(Calibrate(nullptr, [](TfmCalibrate& d) {
        EXPECT_EQ(d.RowCount(), 2);
        d.vleData->InsertRow(QStringLiteral("100"), QStringLiteral("3"), true);
        d.lbeMax->setText(QStringLiteral("12"));
    }));
    ASSERT_TRUE(ExecuteAction(w, QStringLiteral("acToolsCalibrate")));
    // A copy taken after the edit. The table reference below points into it, so the copy must
    // outlive the checks.
    const hubsim::tPortConfig port = Hub().Config().Ports[1];
    const hubsim::tCalibrationTable& table = port.IonChannels[1].Tables.at('U');
    EXPECT_EQ(table.Points.size(), 3u);
    EXPECT_EQ(table.Max, "12");
    // Both channels have a 'U' table; the edit of channel 1's must leave the two rows of channel
    // 0's alone.
    EXPECT_EQ(port.IonChannels[0].Tables.at('U').Points.size(), 2u);
    // The user table is not in use yet: the base table's range stays on the chart.
    EXPECT_EQ(w->Plot1->leftAxis().max(), 14);
    Child<QToolButton>(w, QStringLiteral("tbCh1User"))->click();
    EXPECT_EQ(w->Plot1->leftAxis().max(), 12);

    // The one-channel window opens its table with "OPEN <letter>".
    UseHub(QList<QByteArray>{"NULL", "V933"}, 1);
    TfmV9X3* one = V9X3();
    EXPECT_EQ(Child<QComboBox>(one, QStringLiteral("cbCh0"))->currentIndex(), 0);
    // Yes chooses the user table, which may be confirmed empty, unlike the base table.
    Prompts.AnswerMessage(mbYes);
    Prompts.AnswerDialog(Calibrate(nullptr, [](TfmCalibrate& d) { d.sbDropAllClick(); }));
    ASSERT_TRUE(ExecuteAction(one, QStringLiteral("acToolsCalibrate")));
    EXPECT_TRUE(Hub().Config().Ports[1].IonChannels[0].Tables.at('U').Points.empty());
}

} // namespace
