// A program part for the loader's tests: its entry returns a number made of its arguments.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int SamplePart(int argc, char** argv) {
    return argc * 100 + static_cast<unsigned char>(argv[argc - 1][0]);
}
