// Each program's copies of the Sound Blaster card module and of the SB-MIDI
// module: the instance records, to which each copy's row binds its
// family.
#include "game/sound_blaster/sound_blaster.h"

// Card module: SbCardVars in the data group and the driver build; the
// SB-MIDI module from the names and the card module.
constexpr SbcModule kSbcMenu = sbc_module<addr::Menu>({.vars = 0x064C, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdMenu = sbd_module<addr::Menu>(kSbcMenu);
constexpr SbcModule kSbcProlog = sbc_module<addr::Prolog>({.vars = 0x0E8E, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdProlog = sbd_module<addr::Prolog>(kSbcProlog);
constexpr SbcModule kSbcSel = sbc_module<addr::Sel>({.vars = 0x0680, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdSel = sbd_module<addr::Sel>(kSbcSel);
constexpr SbcModule kSbcStg1 = sbc_module<addr::Stg1>({.vars = 0x06E4, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg1 = sbd_module<addr::Stg1>(kSbcStg1);
constexpr SbcModule kSbcStg2 = sbc_module<addr::Stg2>({.vars = 0x06F6, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg2 = sbd_module<addr::Stg2>(kSbcStg2);
constexpr SbcModule kSbcStg3 = sbc_module<addr::Stg3>({.vars = 0x06F6, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg3 = sbd_module<addr::Stg3>(kSbcStg3);
constexpr SbcModule kSbcStg4 = sbc_module<addr::Stg4>({.vars = 0x079A, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg4 = sbd_module<addr::Stg4>(kSbcStg4);
constexpr SbcModule kSbcStg5 = sbc_module<addr::Stg5>({.vars = 0x076E, .form = SbDriverForm::Memory});
constexpr SbdModule kSbdStg5 = sbd_module<addr::Stg5>(kSbcStg5);
constexpr SbcModule kSbcEpilog = sbc_module<addr::Epilog>({.vars = 0x139C, .form = SbDriverForm::Disk});
constexpr SbdModule kSbdEpilog = sbd_module<addr::Epilog>(kSbcEpilog);

// The bindings of the rows whose component is sound_blaster.
#define QX_COPIES_sound_blaster QX_COPIES_HERE
#include "core/programs/copies.h"
