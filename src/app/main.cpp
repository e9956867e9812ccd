/*
 * The application object is built before RunApplication and outlives it; that call's result is the
 * exit code.
 */
#include "app/RunApplication.h"
#include "services/Application.h"

int main(int argc, char** argv)
{
    tApplication app(argc, argv);
    return RunApplication();
}
