#include "host/audio_port.h"

AudioPortSink g_audio_port = {nullptr, nullptr, nullptr};
