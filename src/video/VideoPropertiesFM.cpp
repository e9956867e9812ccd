/*
 * Builds two dialogs for device settings. The first makes one editor per tDeviceControl and reads
 * the editors back in Items; the second lists stream formats and returns the selected one from
 * Format. Both work on their own copy of the data and apply nothing to a device themselves.
 * FitTitle runs in both constructors after the title is set, because it measures that text.
 */
#include "video/VideoPropertiesFM.h"

#include "platform/DialogButtons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The room a window's title bar keeps beside its text: the icon and the buttons.
constexpr int kTitleBarRoom = 160;

// These dialogs are titled with a device's name and are otherwise narrow (one list, a few
// rows): without this the window system cuts the name down to its two ends.
void FitTitle(QDialog& dialog)
{
    const int title = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle());
    // The minimum width can only grow here: a title of 200 pixels asks for 360, and a wider
    // minimum set before is kept.
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), title + kTitleBarRoom));
}
} // namespace

TfmVideoProperties::TfmVideoProperties(QWidget* parent, const QString& caption, std::vector<tDeviceControl> items)
    : QDialog(parent), FItems(std::move(items))
{
    setObjectName(QStringLiteral("fmVideoProperties"));
    setWindowTitle(caption);
    setWindowIcon(QApplication::windowIcon());
    auto* form = new QFormLayout;
    for (const tDeviceControl& item : FItems) {
        QWidget* editor = nullptr;
        if (item.Type == tDeviceControl::tType::Boolean) {
            auto* box = new QCheckBox(this);
            box->setChecked(item.Value != 0);
            editor = box;
        } else if (item.Type == tDeviceControl::tType::Menu) {
            auto* box = new QComboBox(this);
            for (const auto& [index, name] : item.MenuItems)
                box->addItem(name, index);
            // Each entry carries its menu index as item data, so the value is looked up by data
            // and not by row. A value without an entry gives -1, which leaves the box with nothing
            // selected.
            box->setCurrentIndex(box->findData(item.Value));
            editor = box;
        } else {
            auto* spin = new QSpinBox(this);
            // The range has to come before the value: a new spin box covers 0 to 99, and a value
            // of 128 set first would be cut to 99.
            spin->setRange(item.Minimum, item.Maximum);
            spin->setSingleStep(item.Step);
            spin->setValue(item.Value);
            editor = spin;
        }
        // The count is taken before push_back, so the first row is "ed0" and the number in the
        // name is also the index into FItems.
        editor->setObjectName(QStringLiteral("ed%1").arg(FEditors.size()));
        form->addRow(item.Name, editor);
        FEditors.push_back(editor);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
    FitTitle(*this);
}

std::vector<tDeviceControl> TfmVideoProperties::Items() const
{
    std::vector<tDeviceControl> items = FItems;
    // FEditors[i] was made for FItems[i], and neither vector changes after the constructor, so one
    // index serves both. Only Value is replaced. A combo box with nothing selected keeps the value
    // the item came with.
    for (size_t i = 0; i < items.size(); ++i) {
        if (auto* box = qobject_cast<QCheckBox*>(FEditors[i]))
            items[i].Value = box->isChecked() ? 1 : 0;
        else if (auto* combo = qobject_cast<QComboBox*>(FEditors[i]))
            items[i].Value = combo->currentIndex() >= 0 ? combo->currentData().toInt() : items[i].Value;
        else if (auto* spin = qobject_cast<QSpinBox*>(FEditors[i]))
            items[i].Value = spin->value();
    }
    return items;
}

namespace {
// A device names one rate in several ways (30/1, 30000/1000); the rates are compared by value.
bool SameFormat(const tCaptureFormat& a, const tCaptureFormat& b)
{
    // A denominator that is not positive gives no rate to compare, so the numerators alone decide
    // then: 0/0 and 0/1 count as the same, while 30/1 and 30000/1000 go through av_cmp_q and are
    // equal there.
    const bool rateKnown = a.FrameRate.den > 0 && b.FrameRate.den > 0;
    const bool sameRate = rateKnown ? av_cmp_q(a.FrameRate, b.FrameRate) == 0 : a.FrameRate.num == b.FrameRate.num;
    return a.Size == b.Size && sameRate && a.PixelFormat == b.PixelFormat;
}
} // namespace

TfmCapturePin::TfmCapturePin(QWidget* parent, const QString& caption, std::vector<tFormatChoice> choices,
                             const tCaptureFormat& current)
    : QDialog(parent), FChoices(std::move(choices))
{
    setObjectName(QStringLiteral("fmCapturePin"));
    setWindowTitle(caption);
    setWindowIcon(QApplication::windowIcon());
    cbFormat = new QComboBox(this);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    const auto same = [&current](const tFormatChoice& c) { return SameFormat(c.Format, current); };
    // An invalid size means there is no current format to add.
    if (current.Size.isValid() && std::none_of(FChoices.begin(), FChoices.end(), same))
        FChoices.insert(FChoices.begin(), {current});
    // Searched only after the insertion, because inserting into a vector invalidates the iterators
    // taken before it.
    const auto found = std::find_if(FChoices.begin(), FChoices.end(), same);
    for (const tFormatChoice& choice : FChoices)
        cbFormat->addItem(choice.Text());
    // Rows and FChoices run in parallel, so the iterator's distance is the row. No match is left
    // only when current has no valid size; the first row is then selected, or none in an empty
    // list.
    cbFormat->setCurrentIndex(found != FChoices.end() ? static_cast<int>(found - FChoices.begin()) : FChoices.empty() ? -1 : 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbFormat);
    layout->addLayout(OkCancelRow(this, bbOK, bbCancel));
    FitTitle(*this);
}

tCaptureFormat TfmCapturePin::Format() const
{
    const int i = cbFormat->currentIndex();
    // The index is -1 when nothing is selected and must not reach the vector.
    return i >= 0 && i < static_cast<int>(FChoices.size()) ? FChoices[i].Format : tCaptureFormat{};
}
