#pragma once
#include <QString>

// The system's own text for an errno value, as users and the log are shown it.
QString SystemErrorText(int error);
