/*
 * Decodes the standard library's message for an error code from the locale's 8-bit encoding.
 */
#include "platform/SystemError.h"

#include <system_error>

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::generic_category().message(error));
}
