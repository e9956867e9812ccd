#pragma once
#include "platform/IniFile.h"
#include "windows/CameraWindow.h"
#include "windows/MDIFM.h"

#include <QString>

// A camera window as the other windows see it: a framework window of Tag -1 that is a camera,
// with no picture, writing the camera's sensor entry of a scenario.
class tCameraProbe : public TfmMDI, public ICameraWindow {
public:
    explicit tCameraProbe(IMainServices* main) : TfmMDI(main) { SetTag(-1); }
    bool GetFrame(QImage&) override { return false; }
    void AttachImage(QLabel*) override {}
    void DetachImage() override {}
    void SaveExperiment(tIniFile& ini, const QString& section) override
    {
        ini.WriteInteger(section, QStringLiteral("ID"), 7);
        ini.WriteString(section, QStringLiteral("Name"), QStringLiteral("CAMERA"));
        ini.WriteInteger(section, QStringLiteral("Freq"), 20000);
    }
};
