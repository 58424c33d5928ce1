#pragma once
// The fields of the settings file Zuv4.in4, section by section in file order.
// This is the one list of them: the record's members (SettingsRecord.h), the
// encoding and decoding of the file (SettingsRecord.cpp) and the copy between
// the record and the options (OptionFields.h) are all made from it, so a
// field added, moved or renamed here changes all of them together.
//
// Each section is a macro over three row macros:
//   OPTION(type, Control, initial)      an option of a single control:
//                                       member Control, key {Control}
//   ELEMENT(type, Control, i, initial)  element i of a control array:
//                                       member Control_i, key {Control, i}
//   STATE(type, name, initial)          a value of the console or the display
//                                       window, not an option
// `type` is how the file stores the value: i16, i32 or text. `initial` is the
// value of a fresh record, which is the option's value at start-up.
//
// After the sections the file holds the custom colours, the cell count and
// the per-cell digit settings (SettingsRecord.h).

// DataFolders, PanelOptions, DigitOptions, StopNameOptions, SoundOptions,
// PreviewOptions: fields 1..65, the options.
#define ZUV_OPTION_SECTIONS(X) \
    X(DataFolders)             \
    X(PanelOptions)            \
    X(DigitOptions)            \
    X(StopNameOptions)         \
    X(SoundOptions)            \
    X(PreviewOptions)

// ConsoleState, DisplayPosition: fields 66..74, the windows' own state.
#define ZUV_STATE_SECTIONS(X) \
    X(ConsoleState)           \
    X(DisplayPosition)

#define ZUV_FIELDS_DataFolders(OPTION, ELEMENT, STATE)   \
    ELEMENT(text, Text2, 0, {}) /* fare files (*.hy3) */ \
    ELEMENT(text, Text2, 1, {}) /* broadcast files (*tp.csv) */

#define ZUV_FIELDS_PanelOptions(OPTION, ELEMENT, STATE)                      \
    OPTION(i16, Check1, 1)               /* ticket-number labels shown */    \
    ELEMENT(i32, Command5, 0, 0x008000)  /* label colour, backlight OFF */   \
    ELEMENT(i32, Command5, 1, 0x00C000)  /* ON1 */                           \
    ELEMENT(i32, Command5, 2, 0x00C000)  /* ON2 */                           \
    OPTION(i16, Combo2, 0)               /* ticket label style 0..11 */      \
    OPTION(i16, Check2, 0)               /* leading zero */                  \
    ELEMENT(i16, Option3, 0, -1)         /* built-in panels automatically */ \
    ELEMENT(i16, Option3, 1, 0)          /* panels set individually */       \
    ELEMENT(i16, Option3, 7, -1)         /* OFF: built-in */                 \
    ELEMENT(i16, Option3, 6, 0)          /* OFF: user panel */               \
    ELEMENT(i16, Option3, 3, -1)         /* ON1: built-in */                 \
    ELEMENT(i16, Option3, 2, 0)          /* ON1: user panel */               \
    ELEMENT(i16, Option3, 4, -1)         /* ON2: built-in */                 \
    ELEMENT(i16, Option3, 5, 0)          /* ON2: user panel */               \
    ELEMENT(text, txtSelectPanel, 0, {}) /* OFF user panel picture */        \
    ELEMENT(text, txtSelectPanel, 1, {}) /* ON1 */                           \
    ELEMENT(text, txtSelectPanel, 2, {}) /* ON2 */

#define ZUV_FIELDS_DigitOptions(OPTION, ELEMENT, STATE)                        \
    ELEMENT(i32, Command8, 0, 0x808080) /* digit background */                 \
    ELEMENT(i32, Command8, 1, 0x969696) /* unlit segments */                   \
    ELEMENT(i32, Command8, 2, 0x72D2F8) /* lit segments, RGB(248, 210, 114) */ \
    ELEMENT(i16, Check3, 0, 0)          /* order number in a cell */           \
    ELEMENT(i16, Combo4, 0, 0)          /* ... that cell */                    \
    ELEMENT(i16, Check3, 4, 0)          /* ... counted from 0 */               \
    ELEMENT(i16, Check3, 1, 0)          /* ticket number in a cell */          \
    ELEMENT(i16, Combo4, 1, 0)          /* ... that cell */                    \
    ELEMENT(i16, Check3, 2, 0)          /* route number in a cell */           \
    ELEMENT(i16, Combo4, 2, 0)          /* ... that cell */                    \
    ELEMENT(i16, Check3, 3, 0)          /* a fare-data column in a cell */     \
    ELEMENT(i16, Combo4, 4, 0)          /* ... that column */                  \
    ELEMENT(i16, Combo4, 3, 0)          /* ... that cell */

#define ZUV_FIELDS_StopNameOptions(OPTION, ELEMENT, STATE)                     \
    ELEMENT(i32, Command9, 0, 0x808080) /* background */                       \
    ELEMENT(i32, Command9, 1, 0x00FFFF) /* text, RGB(255, 255, 0) */           \
    OPTION(i16, Combo3, -1)             /* font option 0..4 */                 \
    OPTION(i16, Check4, 0)              /* bold */                             \
    OPTION(i16, Combo6, -1)             /* 「次は」 display option 0..2 */ \
    ELEMENT(i32, Command9, 2, 0x00FFFF) /* 「次は」 colour */              \
    OPTION(i16, Combo5, -1)             /* 「次は」 font option 0..3 */    \
    OPTION(i16, Check5, 0)              /* 「次は」 bold */

#define ZUV_FIELDS_SoundOptions(OPTION, ELEMENT, STATE)                             \
    ELEMENT(text, txtSelectSound, 0, {})  /* route setting */                       \
    ELEMENT(text, txtSelectSound, 1, {})  /* reset */                               \
    ELEMENT(i16, Option2, 0, -1)          /* step sound: always the one sound */    \
    ELEMENT(i16, Option2, 1, 0)           /* step sound: by a fare-data column */   \
    ELEMENT(i16, Option6, 0, 0)           /* step sound synchronous */              \
    ELEMENT(i16, Option6, 1, -1)          /* step sound asynchronous */             \
    ELEMENT(text, txtSelectSound, 7, {})  /* the "always" step sound */             \
    OPTION(i16, Combo1, 0)                /* the deciding column 0..149 */          \
    ELEMENT(text, txtSelectSound, 8, {})  /* column holds 1 */                      \
    ELEMENT(text, txtSelectSound, 9, {})  /* ... 2 */                               \
    ELEMENT(text, txtSelectSound, 10, {}) /* ... 3 */                               \
    ELEMENT(i16, Option2, 2, -1)          /* pre-broadcast: always the one sound */ \
    ELEMENT(i16, Option2, 3, 0)           /* pre-broadcast: by the entry's flag */  \
    ELEMENT(i16, Option7, 0, -1)          /* pre-broadcast synchronous */           \
    ELEMENT(i16, Option7, 1, 0)           /* pre-broadcast asynchronous */          \
    ELEMENT(text, txtSelectSound, 3, {})  /* the "always" pre-broadcast sound */    \
    ELEMENT(text, txtSelectSound, 4, {})  /* flag 1 */                              \
    ELEMENT(text, txtSelectSound, 5, {})  /* flag 2 */                              \
    ELEMENT(text, txtSelectSound, 6, {})  /* flag 3 */

// Label10 of a fresh record is today's date, "yyyy/mm/dd".
#define ZUV_FIELDS_PreviewOptions(OPTION, ELEMENT, STATE)                    \
    OPTION(i16, chkUseSeiriPrev, 0)                                          \
    OPTION(text, txtSeiriPlgDir, {}) /* ticket plug-in file */               \
    ELEMENT(i16, Option4, 0, -1)     /* date: system date at each drawing */ \
    ELEMENT(i16, Option4, 1, 0)      /* date: kept from the route setting */ \
    ELEMENT(i16, Option4, 2, 0)      /* date: the fixed date */              \
    OPTION(text, Label10, ::settings::todaysTicketDate())

#define ZUV_FIELDS_ConsoleState(OPTION, ELEMENT, STATE)                      \
    STATE(i16, HiddenEntryFrame, 0)  /* entry frame last sent to the back */ \
    STATE(i32, frmCtl_HScroll1_0, 1) /* scroll speed slider */               \
    STATE(i32, frmCtl_HScroll1_1, 0) /* scroll start-wait slider */          \
    STATE(i16, frmCtl_Check2, 0)     /* late-night fare */                   \
    STATE(i16, frmCtl_Check4, 0)     /* preview panel open */                \
    STATE(i32, frmCtl_Left, 0)       /* console position, twips */           \
    STATE(i32, frmCtl_Top, 0)

#define ZUV_FIELDS_DisplayPosition(OPTION, ELEMENT, STATE)         \
    STATE(i32, Form1_Left, 0) /* display window position, twips */ \
    STATE(i32, Form1_Top, 0)
