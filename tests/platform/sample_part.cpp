// A program part for the loader's tests: its entry returns a number made of its arguments.

#if defined(_WIN32)
#define SAMPLE_PART_EXPORT __declspec(dllexport)
#else
#define SAMPLE_PART_EXPORT __attribute__((visibility("default")))
#endif

extern "C" SAMPLE_PART_EXPORT int SamplePart(int argc, char** argv) {
    return argc * 100 + static_cast<unsigned char>(argv[argc - 1][0]);
}
