/*
 * Edits the model of the attached graph from a small tool window: rotation, shift, zoom, ranges,
 * limits, colours and ticks. Data goes two ways: ControlUpdate copies the model into the controls,
 * and Refresh reads the controls back into the model and redraws. FUpdating is up during both
 * copies, so the signals that controls send when set from code do not start another Refresh. The
 * arrow buttons, the keys and the colour pickers act on the graph or its model directly. Work on
 * the graph is skipped while FGraph is null.
 */
#include "scenarios/G3DControl.h"

#include "platform/Exception.h"
#include "platform/Guard.h"
#include "scenarios/G3DHelp.h"
#include "scenarios/IGraph3D.h"
#include "services/FormatFloat.h"
#include "services/Numbers.h"
#include "services/UiPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>

#include <cmath>
#include <cstdio>

namespace {
constexpr int kWidth = 189;
constexpr int kHeight = 436;
constexpr int kRow = 20;

// The fixed form with 8 significant digits and 2 decimals; a value with more integer digits than
// that is written in the general form.
QString FixedText(double value)
{
    // 1e8 is the first value with nine integer digits, more than the eight kept below. Infinities
    // and NaN also go the general way.
    if (!std::isfinite(value) || std::fabs(value) >= 1e8)
        return FloatToStr(value);
    char rounded[32];
    // %.7e keeps one digit before the point and seven after, eight in all, which cuts the noise of
    // a float widened to double: 1234567.891 becomes 1.2345679e+06 and is shown as 1234567.90.
    std::snprintf(rounded, sizeof rounded, "%.7e", value);
    return FormatFloat(QStringLiteral("0.00"), std::strtod(rounded, nullptr));
}

// A limit as the graph keeps it: a number that stays finite as a float, else the conversion error
// of any other text that is no number.
float StrToSingle(const QString& text)
{
    const float v = static_cast<float>(StrToFloat(text));
    // The cast can overflow where the double did not: 1e39 is a valid double but lies past the
    // float maximum of about 3.4e38.
    if (!std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' не является правильным вещественным числом").arg(text));
    return v;
}

// The rotation buttons turn +X, +Y, +Z, -X, -Y, -Z; the shift buttons move -X, -Y, -Z, +X, +Y, +Z.
struct tArrow {
    const char* Text;
    double Sign;
    int Axis;
};
// The index is the button's number n: 0 to 5 turn, 6 to 11 move. Build tests n < 6 and eventFilter
// walks the first six, so the two groups must stay in this order.
constexpr tArrow kArrows[12] = {
    {"\u21B6 X", +1, 0}, {"\u21B6 Y", +1, 1}, {"\u21B6 Z", +1, 2}, {"X \u21B7", -1, 0}, {"Y \u21B7", -1, 1}, {"Z \u21B7", -1, 2},
    {"\u25C0 X", -1, 0}, {"\u25C0 Y", -1, 1}, {"\u25C0 Z", -1, 2}, {"X \u25B6", +1, 0}, {"Y \u25B6", +1, 1}, {"Z \u25B6", +1, 2},
};
} // namespace

TGG3DControl::TGG3DControl(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("G3DControl"));
    setWindowTitle(QStringLiteral("3D Graph properties"));
    QFont f = font();
    f.setPixelSize(10);
    setFont(f);
    setFixedSize(kWidth, kHeight);
    Build();
    FHelp = new TGG3DHelp(this);
}

TGG3DControl::~TGG3DControl() = default;

QLineEdit* TGG3DControl::AddEdit(const char* name, const QString& text, int x, int y, int w)
{
    auto* e = new QLineEdit(text, this);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(x, y, w, kRow - 2);
    // Enter in an edit presses the default "Refresh", as in a dialog.
    connect(e, &QLineEdit::returnPressed, this, [this] { Handle([this] { Refresh(); }); });
    return e;
}

// toggled also fires when code changes the box; Refresh ignores that while FUpdating is set.
QCheckBox* TGG3DControl::AddCheck(const char* name, const QString& text, int x, int y, int w)
{
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, kRow - 2);
    connect(c, &QCheckBox::toggled, this, [this] { Handle([this] { Refresh(); }); });
    return c;
}

QPushButton* TGG3DControl::AddButton(const char* name, const QString& text, int x, int y, int w)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, y, w, kRow);
    return b;
}

QLabel* TGG3DControl::AddLabel(const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, this);
    l->setGeometry(x, y, w, kRow - 2);
    return l;
}

void TGG3DControl::Build()
{
    // Turns on the left, moves on the right: a row per axis.
    AddLabel(QStringLiteral("Rotate"), 4, 2, 80);
    AddLabel(QStringLiteral("Shift:"), 98, 2, 80);
    // Maps the layout position i to n. For i = 7 it gives n = 9, the +X shift: column 1, row 0,
    // side 1, so x = 4 + 94 + 45 = 143 and y = 18.
    static const int order[12] = {0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11}; // per row: minus / plus
    for (int i = 0; i < 12; ++i) {
        const int n = order[i];
        const int column = i < 6 ? 0 : 1, row = (i % 6) / 2, side = i % 2;
        BitBtn[n] = AddButton(QStringLiteral("BitBtn%1").arg(n + 1).toLatin1().constData(),
                              QString::fromUtf8(kArrows[n].Text), 4 + column * 94 + side * 45, 18 + row * 21, 43);
        BitBtn[n]->setFocusPolicy(Qt::TabFocus);
        if (n < 6)
            BitBtn[n]->installEventFilter(this); // the right button turns by 1 degree
        connect(BitBtn[n], &QPushButton::clicked, this, [this, n] {
            Handle([this, n] {
                if (!FGraph)
                    return;
                const tArrow& a = kArrows[n];
                // One click turns by 10 degrees or shifts by 0.1: n = 3 calls Rotate(-10, 1, 0, 0)
                // and n = 10 calls Shift(0, 0.1, 0).
                const double amount = n < 6 ? 10 * a.Sign : 0.1 * a.Sign;
                const double ax = a.Axis == 0, ay = a.Axis == 1, az = a.Axis == 2;
                if (n < 6)
                    FGraph->Rotate(amount, ax, ay, az);
                else
                    FGraph->Shift(amount * ax, amount * ay, amount * az);
            });
        });
    }

    int y = 86;
    AddLabel(QStringLiteral("Zoom:"), 4, y + 1, 32);
    SizeEdit1 = new QSpinBox(this);
    SizeEdit1->setObjectName(QStringLiteral("SizeEdit1"));
    SizeEdit1->setRange(0, 1000);
    SizeEdit1->setSingleStep(10);
    // In percent: 100 stands for a model Zoom of 1. Set before the connect, so it sends no
    // Refresh.
    SizeEdit1->setValue(100);
    SizeEdit1->setGeometry(36, y, 56, kRow);
    // textChanged comes with each keystroke, so the zoom follows while it is being typed; Refresh
    // copes with an empty text.
    connect(SizeEdit1, &QSpinBox::textChanged, this, [this] { Handle([this] { Refresh(); }); });
    connect(AddButton("Reset", QStringLiteral("Reset"), 98, y, 88), &QPushButton::clicked, this,
            [this] { Handle([this] { ResetClick(); }); });

    y += 24;
    AddLabel(QStringLiteral("From:"), 22, y, 50);
    AddLabel(QStringLiteral("To:"), 76, y, 50);
    AddLabel(QStringLiteral("Step:"), 130, y, 50);
    y += 14;
    AddLabel(QStringLiteral("X:"), 4, y, 18);
    XF = AddEdit("XF", QStringLiteral("0"), 22, y, 50);
    XT = AddEdit("XT", QStringLiteral("0"), 76, y, 50);
    XS = AddEdit("XS", QStringLiteral("1"), 130, y, 56);
    y += kRow;
    AddLabel(QStringLiteral("Y:"), 4, y, 18);
    YF = AddEdit("YF", QStringLiteral("0"), 22, y, 50);
    YT = AddEdit("YT", QStringLiteral("0"), 76, y, 50);
    YS = AddEdit("YS", QStringLiteral("1"), 130, y, 56);

    // The axis letters show the axis colours and change them when clicked.
    y += kRow + 6;
    AddLabel(QStringLiteral("Invert:"), 4, y, 44);
    // Pointers to the member pointers, so the loop can store each new widget in its own member.
    QLabel** axisLabels[3] = {&XLabel, &YLabel, &ZLabel};
    QCheckBox** inverts[3] = {&InvXBox, &InvYBox, &InvZBox};
    const char* labelNames[3] = {"XLabel", "YLabel", "ZLabel"};
    const char* invertNames[3] = {"InvXBox", "InvYBox", "InvZBox"};
    for (int i = 0; i < 3; ++i) {
        QLabel* l = AddLabel(QStringLiteral("%1:").arg(QChar(u'X' + i)), 48 + i * 46, y, 16);
        l->setObjectName(QLatin1String(labelNames[i]));
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        l->setToolTip(QStringLiteral("Click to change color"));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        *axisLabels[i] = l;
        *inverts[i] = AddCheck(invertNames[i], QStringLiteral(" "), 64 + i * 46, y, 26);
    }

    // Fixed limits: a box that fixes the end and the edit with its value.
    y += kRow + 4;
    const char* checkNames[6] = {"XMinC", "XMaxC", "YMinC", "YMaxC", "ZMinC", "ZMaxC"};
    const char* editNames[6] = {"XMin", "XMax", "YMin", "YMax", "ZMin", "ZMax"};
    QCheckBox** checks[6] = {&XMinC, &XMaxC, &YMinC, &YMaxC, &ZMinC, &ZMaxC};
    QLineEdit** edits[6] = {&XMin, &XMax, &YMin, &YMax, &ZMin, &ZMax};
    for (int i = 0; i < 6; ++i) {
        // Even i is a minimum on the left, odd i a maximum on the right, two to a row: i = 3 gives
        // x = 96 and the second row, YMax.
        const int x = i % 2 == 0 ? 4 : 96, row = y + (i / 2) * kRow;
        *checks[i] = AddCheck(checkNames[i], QLatin1String(editNames[i]), x, row, 46);
        (*checks[i])->setToolTip(QStringLiteral("Fix %1 value").arg(QLatin1String(editNames[i])));
        *edits[i] = AddEdit(editNames[i], QStringLiteral("0"), x + 46, row, 44);
    }

    y += 3 * kRow + 4;
    FillBox = AddCheck("FillBox", QStringLiteral("Fill"), 4, y, 90);
    // Fires toggled and so Refresh, at a time when later controls are not built yet. Refresh
    // returns first on a null FGraph, so no graph may be attached before Build is done.
    FillBox->setChecked(true);
    ShowAxes = AddCheck("ShowAxes", QStringLiteral("Show Axes"), 96, y, 90);
    ShowAxes->setChecked(true);
    y += kRow;
    ShowData = AddCheck("ShowData", QStringLiteral("Show Data"), 4, y, 90);
    ShowData->setChecked(true);
    CutPeriphery = AddCheck("CutPeriphery", QStringLiteral("Cut Periphery"), 96, y, 90);
    CutPeriphery->setToolTip(QStringLiteral("Don't show points out of limits"));

    y += kRow + 6;
    ColorRepeats = new QSpinBox(this);
    ColorRepeats->setObjectName(QStringLiteral("ColorRepeats"));
    ColorRepeats->setRange(0, 1000);
    ColorRepeats->setValue(1);
    ColorRepeats->setToolTip(QStringLiteral("Color Repeats"));
    ColorRepeats->setGeometry(4, y, 46, kRow);
    connect(ColorRepeats, &QSpinBox::textChanged, this, [this] { Handle([this] { Refresh(); }); });
    ColorAxis = new QComboBox(this);
    ColorAxis->setObjectName(QStringLiteral("ColorAxis"));
    // The item index is cast to GGraphAxis in Refresh, so the order must match that enum.
    ColorAxis->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    ColorAxis->setToolTip(QStringLiteral("Color Axis"));
    ColorAxis->setGeometry(54, y, 40, kRow);
    connect(ColorAxis, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { Refresh(); }); });
    TickCorner = new QComboBox(this);
    TickCorner->setObjectName(QStringLiteral("TickCorner"));
    // The three bits of c become the three digits, so c = 5 reads "Corner 101". Refresh casts the
    // item index to GGraphCorner, which needs the corners to start at 0 and GCornerNone to follow
    // them directly.
    for (int c = GCorner000; c <= GCorner111; ++c)
        TickCorner->addItem(QStringLiteral("Corner %1%2%3").arg((c >> 2) & 1).arg((c >> 1) & 1).arg(c & 1));
    TickCorner->addItem(QStringLiteral("No Ticks"));
    TickCorner->setToolTip(QStringLiteral("Ticks Location"));
    TickCorner->setGeometry(98, y, 88, kRow);
    connect(TickCorner, &QComboBox::currentIndexChanged, this, [this] { Handle([this] { Refresh(); }); });

    // Colour buttons: each opens the colour dialog on the graph's colour it stands for.
    y += kRow + 8;
    struct tColorButton {
        const char* Name;
        const char* Text;
        const char* Hint;
        // A pointer to member, not an address: it is applied to the model of whichever graph is
        // attached when the button is clicked.
        TColor tGraph3DModel::*Color;
        int X, Row;
    };
    static const tColorButton colorButtons[] = {
        {"ColorButton", "Color 1", nullptr, &tGraph3DModel::DataColor1, 4, 0},
        {"Color2Button", "Color 2", nullptr, &tGraph3DModel::DataColor2, 98, 0},
        {"TextColor", "Text Color", "Text Color", &tGraph3DModel::TextColor, 4, 1},
        {"BgColor", "Bg Color", "Background color", &tGraph3DModel::BgColor, 98, 1},
    };
    for (const tColorButton& b : colorButtons) {
        QPushButton* button = AddButton(b.Name, QLatin1String(b.Text), b.X, y + b.Row * (kRow + 4), 88);
        if (b.Hint)
            button->setToolTip(QLatin1String(b.Hint));
        const auto member = b.Color;
        connect(button, &QPushButton::clicked, this, [this, member] {
            Handle([this, member] {
                if (FGraph)
                    ChooseColor(FGraph->Model().*member);
            });
        });
    }

    y += 2 * (kRow + 4) + 10;
    QPushButton* refresh = AddButton("RefreshButton", QStringLiteral("Refresh"), 4, y, 88);
    refresh->setDefault(true);
    connect(refresh, &QPushButton::clicked, this, [this] { Handle([this] { Refresh(); }); });
    connect(AddButton("HideButton", QStringLiteral("Help"), 98, y, 88), &QPushButton::clicked, this,
            [this] { Handle([this] { HideButtonClick(); }); });
}

// Refresh throws on text that is no number, and an exception must not pass through Qt's event
// loop; hence the handlers run under Guard.
void TGG3DControl::Handle(const std::function<void()>& fn) { Guard(fn); }

void TGG3DControl::ControlUpdate()
{
    if (!FGraph)
        return;
    const tGraph3DModel& m = FGraph->Model();
    // Setters below can fire signals that end in Refresh, which would write half-updated controls
    // back into the model. The rollback also restores the flag if something throws.
    QScopedValueRollback<bool> updating(FUpdating, true);
    XT->setText(QString::number(m.FXTo));
    YT->setText(QString::number(m.FYTo));
    XF->setText(QString::number(m.FXFrom));
    YF->setText(QString::number(m.FYFrom));
    XS->setText(QString::number(m.FXStep));
    YS->setText(QString::number(m.FYStep));
    FillBox->setChecked(m.Fill);
    ShowAxes->setChecked(m.ShowAxes);
    ShowData->setChecked(m.ShowData);
    XMin->setText(FixedText(m.FLimitXMin));
    XMax->setText(FixedText(m.FLimitXMax));
    YMin->setText(FixedText(m.FLimitYMin));
    YMax->setText(FixedText(m.FLimitYMax));
    ZMin->setText(FixedText(m.FLimitZMin));
    ZMax->setText(FixedText(m.FLimitZMax));
    InvXBox->setChecked(m.InvertX);
    InvYBox->setChecked(m.InvertY);
    InvZBox->setChecked(m.InvertZ);
    XMinC->setChecked(m.FFixXMin);
    XMaxC->setChecked(m.FFixXMax);
    YMinC->setChecked(m.FFixYMin);
    YMaxC->setChecked(m.FFixYMax);
    ZMinC->setChecked(m.FFixZMin);
    ZMaxC->setChecked(m.FFixZMax);
    CutPeriphery->setChecked(m.CutPeriphery);
    // Adding 0.5 rounds to the nearest percent: a Zoom of 0.29 can give 28.999... after the
    // multiplication, which plain truncation would show as 28.
    SizeEdit1->setValue(static_cast<int>(m.Zoom * 100 + 0.5));
    ShowAxisColors();
    ColorRepeats->setValue(m.ColorRepeats);
    ColorAxis->setCurrentIndex(m.ColorAxis);
    TickCorner->setCurrentIndex(m.TickCorner);
}

void TGG3DControl::ShowAxisColors()
{
    const tGraph3DModel& m = FGraph->Model();
    const std::pair<QLabel*, TColor> labels[3] = {{XLabel, m.XAxisColor}, {YLabel, m.YAxisColor}, {ZLabel, m.ZAxisColor}};
    for (const auto& [label, color] : labels) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, ToQColor(color));
        label->setPalette(p);
    }
}

// Text that is no number throws where it is read: fields taken before it stay changed, and the
// redraw at the end is skipped.
void TGG3DControl::Refresh()
{
    if (!FGraph || FUpdating)
        return;
    tGraph3DModel& m = FGraph->Model();
    {
        // setChecked below fires toggled, which would enter Refresh again. The block ends before
        // FGraph->Refresh, so the flag is back down when the graph redraws.
        QScopedValueRollback<bool> updating(FUpdating, true);
        // Typing a limit and pressing Enter fixes it.
        const std::pair<QLineEdit*, QCheckBox*> limits[6] = {{XMin, XMinC}, {XMax, XMaxC}, {YMin, YMinC},
                                                             {YMax, YMaxC}, {ZMin, ZMinC}, {ZMax, ZMaxC}};
        for (const auto& [edit, box] : limits) {
            if (focusWidget() == edit)
                box->setChecked(true);
        }
        // Indices are kept between 0 and the last one: with FNX = 50, an entry of 80 is stored as
        // 49.
        m.FXFrom = ClampIndex(StrToInt(XF->text()), 0, m.FNX - 1);
        m.FYFrom = ClampIndex(StrToInt(YF->text()), 0, m.FNY - 1);
        m.FXTo = ClampIndex(StrToInt(XT->text()), 0, m.FNX - 1);
        m.FYTo = ClampIndex(StrToInt(YT->text()), 0, m.FNY - 1);
        m.FXStep = StrToInt(XS->text());
        m.FYStep = StrToInt(YS->text());
        m.InvertX = InvXBox->isChecked();
        m.InvertY = InvYBox->isChecked();
        m.InvertZ = InvZBox->isChecked();
        m.CutPeriphery = CutPeriphery->isChecked();
        m.Fill = FillBox->isChecked();
        m.ShowAxes = ShowAxes->isChecked();
        m.ShowData = ShowData->isChecked();
        // Only finite limits are taken: an infinite one would leave the axis without a scale.
        const struct {
            QCheckBox* Box;
            QLineEdit* Edit;
            // A reference into the model, so the assignment in the loop below reaches it even
            // through the const array.
            bool& Fix;
            float& Limit;
        } ends[6] = {{XMinC, XMin, m.FFixXMin, m.FLimitXMin}, {XMaxC, XMax, m.FFixXMax, m.FLimitXMax},
                     {YMinC, YMin, m.FFixYMin, m.FLimitYMin}, {YMaxC, YMax, m.FFixYMax, m.FLimitYMax},
                     {ZMinC, ZMin, m.FFixZMin, m.FLimitZMin}, {ZMaxC, ZMax, m.FFixZMax, m.FLimitZMax}};
        for (const auto& e : ends) {
            e.Fix = e.Box->isChecked();
            // An edit whose box is off is not parsed; the model keeps its old limit.
            if (e.Fix)
                e.Limit = StrToSingle(e.Edit->text());
        }
        // While the box is empty or holds no number the old value stays.
        m.ColorRepeats = StrToIntDef(ColorRepeats->text(), m.ColorRepeats);
        m.ColorAxis = static_cast<GGraphAxis>(qBound(0, ColorAxis->currentIndex(), 2));
        m.TickCorner = static_cast<GGraphCorner>(qBound(0, TickCorner->currentIndex(), static_cast<int>(GCornerNone)));
        bool ok = false;
        // Text that is not a whole number leaves the zoom as it is; 150 becomes 1.5.
        const int size = SizeEdit1->text().trimmed().toInt(&ok);
        if (ok)
            m.Zoom = size * 0.01;
    }
    FGraph->Refresh();
}

// `color` is a field of the graph's model, written in place, so the graph has to live until the
// dialog closes. A cancel keeps the colour; the Refresh still runs and takes over whatever the
// controls hold.
void TGG3DControl::ChooseColor(TColor& color)
{
    if (const std::optional<QColor> chosen = Prompts().ChooseColor(ToQColor(color)))
        color = FromQColor(*chosen);
    Refresh();
}

void TGG3DControl::ResetClick()
{
    if (!FGraph)
        return;
    FGraph->Model().Zoom = 1;
    FGraph->Reset();
    // The zoom shown must follow, or the next Refresh would bring the old one back.
    ControlUpdate();
}

// Opens the help window; the panel is not hidden.
void TGG3DControl::HideButtonClick()
{
    if (FHelp)
        FHelp->show();
}

// After ZoomReset, ControlUpdate brings SizeEdit1 in line; the old percentage would otherwise
// return with the next Refresh.
void TGG3DControl::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!FGraph)
        return;
    const tGraphKey k = GraphKey(key, modifiers, true);
    ApplyGraphKey(*FGraph, k);
    if (k.Command == tGraphKeyCommand::ZoomReset)
        ControlUpdate();
}

// The model can change while the panel is hidden, so the controls are filled again at each
// showing.
void TGG3DControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Guard([this] { ControlUpdate(); });
}

// Keys reach the window when its focus is on the window itself, a check box or a button: those
// that take no text. Edits, spin edits and lists keep theirs.
void TGG3DControl::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = focusWidget();
    if (focus && focus != this && !qobject_cast<QCheckBox*>(focus) && !qobject_cast<QPushButton*>(focus)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    Guard([&] { FormKeyDown(key, modifiers); });
}

// A press on the bare panel, or on a label that lets it through, applies typed values without
// Enter.
void TGG3DControl::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    Guard([this] { Refresh(); });
}

// Serves two kinds of watched widgets: the six turn buttons for the right mouse button, and the
// axis letters for the left one. A left press on a turn button matches no label and goes on to the
// base, so its normal click still works.
bool TGG3DControl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    for (int n = 0; n < 6; ++n) {
        if (watched == BitBtn[n] && mouse->button() == Qt::RightButton) {
            Guard([this, n] {
                if (FGraph) {
                    const tArrow& a = kArrows[n];
                    // Sign alone is the angle: 1 degree, where the left button turns by 10.
                    FGraph->Rotate(a.Sign, a.Axis == 0, a.Axis == 1, a.Axis == 2);
                }
            });
            return true;
        }
    }
    if (mouse->button() == Qt::LeftButton && FGraph) {
        tGraph3DModel& m = FGraph->Model();
        TColor* colors[3] = {&m.XAxisColor, &m.YAxisColor, &m.ZAxisColor};
        const QLabel* labels[3] = {XLabel, YLabel, ZLabel};
        for (int i = 0; i < 3; ++i) {
            if (watched == labels[i]) {
                Guard([this, color = colors[i]] { ChooseColor(*color); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
