#pragma once
#include <QString>

// One shared library loaded at run time (dlopen with every symbol bound at once) and freed with
// the object. Both failures throw Exception with the system's reason (dlerror()).
class tLibrary {
public:
    explicit tLibrary(const QString& fileName);
    virtual ~tLibrary();
    tLibrary(const tLibrary&) = delete;
    tLibrary& operator=(const tLibrary&) = delete;

    explicit operator void*() const { return FHandle; }
    void* GetProc(const QString& name) const;
    QString GetFileName() const { return FFileName; }

private:
    void* FHandle = nullptr;
    QString FFileName;
};
