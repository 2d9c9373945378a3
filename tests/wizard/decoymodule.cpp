// A stranger's library under a module's name, with the module's entry points: the program
// must never load it, wherever the environment points the library paths.
#if defined(_WIN32)
#define DECOY_EXPORT __declspec(dllexport)
#else
#define DECOY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" DECOY_EXPORT void TarvelinMailInit() {}
extern "C" DECOY_EXPORT void TarvelinSendApplicationMail() {}
