#pragma once
#include <QString>

// The program's string table: user texts by id. An id without a text gives "".
QString LoadStr(int id);
