// Every resource, command, control and message number of Orvane, shared by the .rc and the code.
#pragma once

// Strings
#define IDS_TITLE            103   // "Orvane": window title and program name
#define IDS_WINDOW_CLASS     110   // "MIRELO": class name of the main window
#define IDS_TIP_SHOWN        200   // tip of the notification icon, ruler shown
#define IDS_TIP_HIDDEN       201   // ... ruler hidden
#define IDS_TIP_MINIMIZED    202   // ... unused state 2
#define IDS_TIP_MAXIMIZED    203   // ... unused state 3
#define IDS_COLOR            210   // fallback name in the colour chooser's caption
#define IDS_SCALE_TITLE      211   // title of the reference-scale window (it shows no caption)
#define IDS_RULER_BACK       220
#define IDS_RULER_CIRCLE     221
#define IDS_RULER_EDGE       222
#define IDS_RULER_MARK       223
#define IDS_SCALE_BACK       224
#define IDS_SCALE_CIRCLE     225
#define IDS_SCALE_EDGE       226
#define IDS_SCALE_MARK       227
#define IDS_READOUT_AT       240   // read-out: length to the pointer and total, calibrated
#define IDS_READOUT_TOTAL    241   // ... total while a handle is dragged
#define IDS_READOUT_SCALE    242   // ... the reference scale: unit number and pixels
#define IDS_READOUT_SCALE_DRAG 243 // ... while the scale is dragged, with the curve's total
#define IDS_READOUT_PX_AT    244   // ... without a usable calibration: pixels only
#define IDS_READOUT_PX_TOTAL 245
#define IDS_READOUT_PX       246
#define IDS_FIT_NO_LINE      247   // read-out after a fit that found no line: nothing changed
#define IDS_FIT_LOST         248   // ... a fit whose trace could not reach the next handle
#define IDS_FIT_SHORT        249   // ... a fit whose line was too short to lay a ruler on
#define IDS_FIT_BAR_NONE     300   // read-out after a scale fit that found no scale bar
#define IDS_FIT_BAR_FAR      301   // ... whose bar has no end near a handle
#define IDS_FIT_BAR_COVERED  302   // ... whose bar's end lies under a label
#define IDS_FIT_BAR_TWOFOLD  303   // ... whose line runs on past its last tick
#define IDS_FIT_BAR_ONE_TICK 304   // ... whose line has a tick at one end only
#define IDS_FIT_BAR_RAGGED   305   // ... whose bar's rows end at different places
#define IDS_FIT_LOST_AT      290   // ... a fit whose trace lost the line at the mark it shows
#define IDS_FIT_TOO_FAR      291   // ... a fit whose line ran on too far between two handles
#define IDS_FIT_TOO_WIDE     292   // ... a fit whose handle lies on a road wider than it follows
#define IDS_SAVE_FAILED      260   // a save that did not reach the file: %1 file, %2 reason
#define IDS_SAVE_FAILED_BACKUP 261 // ... whose old content waits in the backup %3
#define IDS_SAVE_READ_ONLY   262   // reasons: the file is read-only
#define IDS_SAVE_DIRECTORY   263   // ... a folder has its name
#define IDS_SAVE_HELD        264   // ... another program holds it open
#define IDS_SAVE_NO_SPACE    265   // ... the disk is full
#define IDS_SAVE_SYSTEM      266   // ... any other error: %1 number, %2 the system's text
#define IDS_UNIT_COUNT       310   // the unitless count in the unit lists
#define IDS_BAD_COUNT        311   // a count refused at OK: %1 the field, %2 and %3 the range
#define IDS_BAD_LENGTH       312   // a bar length refused at OK: %1 the field, %2 the digits
#define IDS_READOUT_SUM      313   // read-out with a running total: %1 it, %2 pieces, %3 their sum
#define IDS_CLEAR_TOTAL_ASK  314   // a calibration whose unit the total cannot be converted into

// Dialogs, menu, accelerators
#define IDD_ABOUT            105
#define IDD_SETTINGS         106
#define IDD_SCALE            107
#define IDR_ACCELERATORS     110
#define IDR_CONTEXT_MENU     128

// Icons and cursor
#define IDC_HANDLE_CURSOR    111   // one image for each DPI of geometry/Sizes.h kCursorDpis
#define IDI_ORVANE           130   // class icon, 16 to 64
#define IDI_ORVANE_SMALL     131   // small class icon and settings dialog icon, 16 to 48
#define IDI_TRAY_SHOWN       132
#define IDI_TRAY_HIDDEN      133
#define IDI_TRAY_MINIMIZED   134
#define IDI_TRAY_MAXIMIZED   135

// Submenus of the context menu, by position
#define MENU_RULER           0
#define MENU_SCALE           1
#define MENU_TRAY            2

// Commands
#define ID_ABOUT             32771
#define ID_EXIT              32772
#define ID_SETTINGS          32773
#define ID_ADD_HANDLE        32774
#define ID_DELETE_HANDLE     32776
#define ID_HORIZONTAL        32777
#define ID_VERTICAL          32778
#define ID_FLIP              32779
#define ID_REVERSE_MARKS     32780
#define ID_HIDE              32782
#define ID_SHOW              32783
#define ID_HIDE_SCALE        32784
#define ID_SHOW_SCALE        32785
#define ID_REFRESH           32786
#define ID_COPY              32787   // Ctrl+C: the measured length to the clipboard
#define ID_COPY_WITH_UNIT    32800   // Ctrl+Shift+C: the same with its unit
#define ID_ADD_TO_TOTAL      32801   // the measured length added to the running total (+)
#define ID_CLEAR_TOTAL       32802   // the running total emptied
#define ID_INSERT_HANDLE     32788   // a handle on the curve where the band was right-clicked
#define ID_FIT_LINE          32789   // the handles laid on the line under the ruler
#define ID_UNDO              32790   // Ctrl+Z: the ruler's last change undone
#define ID_REDO              32791   // Ctrl+Y, Ctrl+Shift+Z: the undone change made again

// Timers of the ruler windows
#define IDT_FIT_TIP          1       // takes a fit's failure text away
#define IDT_DISPLAY_WATCH    2       // the main window's look at the monitors
#define IDT_KEYBOARD_BACK    3       // the keyboard given again to a curve ruler shown from hiding
#define IDT_MAGNIFIER        5       // the magnifier's look once a drag rests, its end after a step

// Notification-area icon
#define WM_TRAYNOTIFY        32897   // 0x8081, the icon's callback message
#define TRAY_ICON_ID         32898   // 0x8082, the icon's identifier towards the shell

// Controls of the settings dialog
#define IDC_RULER_BACK_BTN   1000
#define IDC_RULER_CIRCLE_BTN 1001
#define IDC_RULER_EDGE_BTN   1002
#define IDC_RULER_MARK_BTN   1003
#define IDC_RULER_BACK_PIC   1004
#define IDC_RULER_CIRCLE_PIC 1005
#define IDC_RULER_MARK_PIC   1007
#define IDC_TOPMOST          1009
#define IDC_UNIT             1010
#define IDC_UNIT_SPIN        1011
#define IDC_SHOW_SCALE       1012
#define IDC_SCALE_BACK_BTN   1020
#define IDC_SCALE_MARK_BTN   1021
#define IDC_SCALE_CIRCLE_BTN 1022
#define IDC_SCALE_EDGE_BTN   1023
#define IDC_SCALE_BACK_PIC   1024
#define IDC_SCALE_CIRCLE_PIC 1025
#define IDC_SCALE_MARK_PIC   1027
#define IDC_UNIT_LABEL       1030   // the count's label
#define IDC_BAR_LENGTH_LABEL 1031
#define IDC_BAR_LENGTH       1032   // the scale bar's length as a decimal number
#define IDC_BAR_UNIT_LABEL   1033
#define IDC_BAR_UNIT         1034   // the scale bar's unit: the length units, then the count
#define IDC_READ_UNIT_LABEL  1035
#define IDC_READ_UNIT        1036   // the unit lengths are read in: the length units
#define IDC_SHOW_MAGNIFIER   1050   // the settings dialog: the magnifier during drags
