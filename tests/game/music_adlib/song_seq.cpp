// The stage-one sequencer tick's place, for the song test.
#include "game/music_seq/music_seq.h"

namespace adlibsong {

CodeAddr stg1_seq_tick() { return CodeAddr{kSeqStg1.seg, kSeqStg1.tick}; }

}  // namespace adlibsong
