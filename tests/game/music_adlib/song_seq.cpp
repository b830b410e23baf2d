// The stage-one sequencer tick's place, for the song test.
#include "game/music_seq/music_seq.h"

namespace adlibsong {

FarAddr stg1_seq_tick() { return FarAddr{kSeqStg1.seg, kSeqStg1.tick}; }

}  // namespace adlibsong
