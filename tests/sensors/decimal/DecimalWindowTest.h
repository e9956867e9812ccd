#pragma once
#include "platform/chart/Axis.h"
#include "platform/chart/Plot.h"
#include "platform/chart/Series.h"
#include "support/FakeProcessWindow.h"
#include "windows/DatChartMDIFM.h"
#include "windows/MarkerMessage.h"
#include "support/WindowProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <optional>
#include <qcustomplot.h>

// Windows of the shared chart form, driven as the main window and the user drive them.
class tDecimalWindowTest : public tWindowTest {
protected:
    void Feed(TfmDatChartMDI* w, std::vector<double> values, int channel = 0) { w->AddValues(values, channel, 0); }

    // A processing window whose experiment asks for the automatic transfer, appending rows to the
    // time and value columns of `code`.
    tFakeProcessWindow& AutoAddProcess(const char* code)
    {
        FProcess = std::make_unique<tFakeProcessWindow>(
            tProcessKind::Plain, QStringList{QStringLiteral("_T_") + QLatin1String(code), QStringLiteral("_") + QLatin1String(code)});
        FProcess->Mode = int(tTableWriteMode::Append);
        Main.Process = FProcess.get();
        Main.Experiment = 1;
        Main.ProcessValues[QStringLiteral("UseAutoAdd")] = QStringLiteral("True");
        return *FProcess;
    }
    ~tDecimalWindowTest() override { Main.Process = nullptr; }

    // The user chooses `item` of `combo`, whose setting `setting` the sensor answers with `answer`
    // (a refusal's box is cancelled). Returns the item the combo showed when the window asked
    // `probe` (answered `probeAnswer`), -2 when it did not ask.
    int ChooseAnswered(QComboBox* combo, int item, const QByteArray& setting, const QByteArray& answer,
                       const QByteArray& probe, const QByteArray& probeAnswer)
    {
        if (answer.startsWith("CONNECT: Error"))
            Prompts.AnswerMessage(mbCancel);
        int shown = -2;
        Main.Relay.Answer(setting, answer).Answer(probe, [&shown, combo, probeAnswer](const QByteArray&, int) {
            shown = combo->currentIndex();
            return probeAnswer;
        });
        Main.Relay.ClearTranscript();
        combo->setCurrentIndex(item);
        emit combo->activated(item);
        Main.Relay.Answer(probe, probeAnswer);
        return shown;
    }

    // A run that leaves one point per value (averaging 1).
    template <class W>
    W* Measured(W* w, const std::vector<double>& values)
    {
        w->resize(700, 500);
        w->show();
        w->OnStart();
        Feed(w, values);
        w->OnStop();
        QCoreApplication::processEvents();
        Bus.Clear();
        return w;
    }

    // A run on a shown window that leaves the points (i + 1, 10 i), i = 0 .. count - 1, placed at
    // the main window's abscissa in the manual mode; the messages it posted are dropped.
    template <class W>
    W* ManualRun(W* w, int count = 10)
    {
        w->resize(700, 500);
        w->show();
        w->OnStart();
        Main.Mode = 3;
        for (int i = 0; i < count; ++i) {
            Main.Abscissa = i + 1;
            Main.SavePointMask = 1u << unsigned(w->Tag());
            Feed(w, {10.0 * i});
        }
        Main.Mode = 0;
        w->OnStop();
        QCoreApplication::processEvents();
        Bus.Clear();
        return w;
    }

    // A run of a three-axis window with the given X, Y and Z samples, stopped and shown, its time
    // axis 0 .. 0.1 s so that samples 10 ms apart have pixels of their own; ready for clicks.
    template <class W>
    W* AxesRun(W* w, const std::vector<double>& xs, const std::vector<double>& ys, const std::vector<double>& zs)
    {
        w->resize(800, 500);
        w->show();
        w->OnStart();
        Feed(w, xs, 0);
        Feed(w, ys, 1);
        Feed(w, zs, 2);
        w->OnStop();
        w->Line0->xAxis().setMinMax(0, 0.1);
        w->Plot0->replotNow();
        QCoreApplication::processEvents();
        Bus.Clear();
        return w;
    }
    static std::vector<double> Ys(const chart::Series* s)
    {
        std::vector<double> out;
        for (int i = 0; i < s->count(); ++i)
            out.push_back(s->y(i));
        return out;
    }
    static std::vector<double> Xs(const chart::Series* s)
    {
        std::vector<double> out;
        for (int i = 0; i < s->count(); ++i)
            out.push_back(s->x(i));
        return out;
    }

    // The drawing widget's pixel of (x, y) on Line0's axes (y: the middle of the Y axis).
    static QPoint PixelOf(TfmDatChartMDI* w, double x, std::optional<double> y = std::nullopt)
    {
        const chart::Axis& ax = w->Line0->xAxis();
        const chart::Axis& ay = w->Line0->yAxis();
        const QPoint at(qRound(ax.pixelOfValue(x)), qRound(ay.pixelOfValue(y.value_or((ay.min() + ay.max()) / 2))));
        return at - w->Plot0->customPlot()->pos();
    }
    // A click on Plot0 at the pixel of x.
    void Click(TfmDatChartMDI* w, Qt::MouseButton button, double x)
    {
        QTest::mouseClick(w->Plot0->customPlot(), button, Qt::NoModifier, PixelOf(w, x));
    }
    // An Alt-drag (the zoom's rubber band) from one point of the chart to another.
    void ZoomDrag(TfmDatChartMDI* w, QPointF from, QPointF to)
    {
        QWidget* target = w->Plot0->customPlot();
        const QPoint a = PixelOf(w, from.x(), from.y()), b = PixelOf(w, to.x(), to.y());
        const auto send = [target](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, pos, target->mapToGlobal(pos), button, buttons, Qt::AltModifier);
            QApplication::sendEvent(target, &e);
        };
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    }

private:
    std::unique_ptr<tFakeProcessWindow> FProcess;
};
