/*
 * Wraps a library handle: the constructor loads, GetProc() looks names up, the destructor unloads.
 */
#include "device/Library.h"

#include "platform/Exception.h"

#include <QFile>
#include <dlfcn.h>

namespace {

QString Reason()
{
    // dlerror() also clears the stored error, so each failure can read its reason once.
    const char* text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

tLibrary::tLibrary(const QString& fileName) : FFileName(fileName)
{
    ::dlerror();
    // On failure the constructor throws with a null handle, so nothing is left to close.
    FHandle = ::dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle)
        throw Exception(QStringLiteral("Системная ошибка : Невозможно загрузить библиотеку ") + fileName +
                        QStringLiteral(".\r\nПричина: ") + Reason());
}

tLibrary::~tLibrary()
{
    if (FHandle && ::dlclose(FHandle) == 0)
        FHandle = nullptr;
}

void* tLibrary::GetProc(const QString& name) const
{
    ::dlerror();
    // A symbol whose address is null counts as not found.
    void* address = ::dlsym(FHandle, name.toLatin1().constData());
    if (!address)
        throw Exception(QStringLiteral("Системная ошибка : Невозможно получить адрес процедуры ") + name +
                        QStringLiteral(" из библиотеки ") + FFileName + QStringLiteral(".\r\nПричина: ") + Reason());
    return address;
}
