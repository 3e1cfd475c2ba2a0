// The module "veskara-speech-toolkit": the process's SherpaToolkit behind ToolkitModule.
#include "LocalTranscription/SherpaToolkit.h"
#include "LocalTranscription/ToolkitModule.h"

extern "C" __attribute__((visibility("default"))) localtranscription::SpeechToolkit* veskara_speech_toolkit() {
    static localtranscription::SherpaToolkit toolkit;
    return &toolkit;
}
