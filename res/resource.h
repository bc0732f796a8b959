// Resource and control ids of the options page.
#pragma once

#define IDD_OPTIONS 109
#define IDC_BBCODES 1001
#define IDC_HTML 1002
#define IDC_ENCODE 1003
#define IDC_ALLCONTACTS 1004
#define IDC_OTRSESSIONS 1005
#define IDC_REMOVEHTML 1006
