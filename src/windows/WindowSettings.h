#pragma once
#include "services/Settings.h"
#include <QString>

// The per-window settings of a sensor window: one section of the program's ".ini" file, named
// after the window caption from its fifth character (at most 256 characters), "_" and the serial
// number. Two windows of one model and serial number therefore share a section, and a caption that
// begins with a two-character list index keeps the blank that follows it ("12 : Q717" gives
// " Q717_<serial>"). The file is read only when it exists and written only when the program was
// started with the switch SAVE_SENSOR_SETTINGS; a write changes that section's keys and nothing
// else in the file.
class tWindowSettings {
public:
    tWindowSettings(const QString& caption, const QString& serialNumber);

    static QString FileName();
    static QString SectionName(const QString& caption, const QString& serialNumber);
    static bool SavingEnabled();

    // Reads the section when the file exists. A missing or unreadable file leaves the store empty
    // (every GetInt gives its default) and returns false; the reason is logged, nothing is thrown.
    bool Load();
    bool Loaded() const { return FLoaded; }

    // Integer keys; a missing key or one that is not an integer gives the default.
    int GetInt(const QString& name, int defaultValue) const;
    void SetInt(const QString& name, int value);
    void SetString(const QString& name, const QString& value);

    // Writes the section when saving is enabled; returns whether it wrote. A failed write throws
    // the store's exception with the reason.
    bool Save();

    const QString& Section() const { return FSection; }

private:
    QString FSection;
    tSettings FStore;
    bool FLoaded = false;
};
