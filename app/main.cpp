// The app's entry point; everything else lives in the application core.

#include "core/application.h"

int main(int argc, char** argv)
{
    return wordvane::RunApp(argc, argv);
}
