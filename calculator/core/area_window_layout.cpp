/*
 * Builds the area window's definition as a table of six tab pages. Each page lists its controls,
 * the edit boxes that feed its calculation, its result field, an empty material set and the
 * area_handlers function that computes the result. Each handler reads its inputs by the control
 * names written here, so a name in this table and the matching string key in area_handlers.cpp
 * must change together. areaWindowDefinition builds the table on its first call and hands out that
 * same object afterwards.
 */
#include "core/area_handlers.h"
#include "core/window_definitions.h"

namespace vorn::calc {

namespace {

// These short aliases keep each control row on one line. No material-list alias is defined because
// no area page has a material list; every page passes {} where the mass window passes a material
// set.
constexpr ControlKind kLabel = ControlKind::Label;
constexpr ControlKind kEdit = ControlKind::Edit;
constexpr ControlKind kResult = ControlKind::ResultBox;
constexpr ControlKind kCalc = ControlKind::CalculateButton;
constexpr ControlKind kClear = ControlKind::ClearButton;

// Builds the definition in a local and returns it by value; it is called only from the static
// initialiser below, so it runs once.
WindowDefinition makeAreaWindow() {
    WindowDefinition w{"mianji", "面积计算", 2752, 1680, 0, 32, 4974, 1536, 10, {}};

    // rectangleArea reads "l" and "w" and returns text for "s". The boxes are in millimetres, and
    // the handler's 1e-6 factor turns mm² into the square metres the header gives for this page.
    w.pages.push_back(PageDefinition{"tabpage_5",
                                     "矩形面积计算",
                                     {
                                         {"l", kEdit, "", 293, 160, 553, 92},
                                         {"w", kEdit, "", 293, 308, 553, 92},
                                         {"st_31", kLabel, "mm", 942, 316, 224, 72},
                                         {"st_32", kLabel, "mm", 942, 168, 224, 72},
                                         {"st_33", kLabel, "宽度", 59, 332, 174, 72},
                                         {"st_34", kLabel, "长度", 59, 176, 187, 72},
                                         {"cb_1", kCalc, "计 算", 110, 668, 402, 112},
                                         {"s", kResult, "", 288, 472, 562, 92},
                                         {"st_35", kLabel, "平米", 946, 492, 224, 72},
                                         {"st_36", kLabel, "面积", 59, 488, 183, 72},
                                         {"cb_10", kClear, "清 空", 677, 668, 457, 112},
                                     },
                                     {"l", "w"},
                                     "s",
                                     {},
                                     rectangleArea});

    // The "c" box comes first among the controls while the inputs are listed a, b, c.
    // cuboidSurface reads each box by name, and its formula 2(ab + bc + ac) is symmetric, so which
    // box holds which side leaves the result unchanged.
    w.pages.push_back(PageDefinition{"tabpage_6",
                                     "立方体表面积",
                                     {
                                         {"c", kEdit, "", 384, 380, 562, 92},
                                         {"a", kEdit, "", 384, 124, 553, 92},
                                         {"b", kEdit, "", 384, 252, 553, 92},
                                         {"cb_11", kCalc, "计 算", 110, 668, 402, 112},
                                         {"cb_12", kClear, "清 空", 677, 668, 457, 112},
                                         {"st_37", kLabel, "长", 201, 156, 183, 64},
                                         {"st_38", kLabel, "宽", 201, 284, 146, 64},
                                         {"st_39", kLabel, "高", 201, 412, 183, 64},
                                         {"sjieguo", kResult, "", 384, 508, 805, 96},
                                         {"st_40", kLabel, "结果", 165, 540, 219, 64},
                                         {"st_41", kLabel, "平方分米", 1262, 508, 439, 64},
                                         {"st_42", kLabel, "mm", 1042, 124, 457, 52},
                                         {"st_43", kLabel, "mm", 1006, 284, 457, 52},
                                         {"st_44", kLabel, "mm", 1006, 412, 457, 52},
                                     },
                                     {"a", "b", "c"},
                                     "sjieguo",
                                     {},
                                     cuboidSurface});

    // cylinderSurface reads "dd" into d and "hh" into h, using d as a diameter in πdh + πd²/2. Its
    // result goes to "sss", rounded to 4 places.
    w.pages.push_back(PageDefinition{"tabpage_7",
                                     "圆柱体表面积",
                                     {
                                         {"st_45", kLabel, "直径", 201, 188, 183, 96},
                                         {"dd", kEdit, "", 384, 188, 457, 92},
                                         {"st_46", kLabel, "mm", 969, 220, 457, 52},
                                         {"hh", kEdit, "", 384, 316, 457, 92},
                                         {"st_47", kLabel, "高度", 201, 348, 183, 96},
                                         {"st_48", kLabel, "mm", 969, 316, 457, 52},
                                         {"st_49", kLabel, "结果", 201, 508, 457, 52},
                                         {"sss", kResult, "", 384, 476, 457, 92},
                                         {"st_50", kLabel, "平方分米", 896, 508, 457, 52},
                                         {"cb_13", kCalc, "计 算", 165, 668, 402, 112},
                                         {"cb_18", kClear, "清空", 713, 668, 439, 112},
                                     },
                                     {"dd", "hh"},
                                     "sss",
                                     {},
                                     cylinderSurface});

    // The sphere page's result field is an ordinary, editable edit box.
    w.pages.push_back(PageDefinition{"tabpage_8",
                                     "圆球体表面积",
                                     {
                                         {"st_51", kLabel, "直径", 274, 220, 146, 96},
                                         {"st_52", kLabel, "mm", 1006, 220, 457, 52},
                                         {"st_53", kLabel, "结果", 274, 444, 183, 96},
                                         {"st_54", kLabel, "平方分米", 1079, 444, 457, 52},
                                         {"sq", kEdit, "", 494, 444, 457, 92},
                                         {"qd", kEdit, "", 494, 220, 439, 96},
                                         {"cb_14", kCalc, "计 算", 165, 668, 402, 112},
                                         {"cb_19", kClear, "清空", 859, 668, 457, 112},
                                     },
                                     {"qd"},
                                     "sq",
                                     {},
                                     sphereSurface});

    // This page's names are its own: the mass window's hex page uses zhijing03 and changdu03, so
    // the two pages share no input names or handler. The numbering jumps from tabpage_8 to
    // tabpage_10 because tabpage_9 is the mass window's sphere page.
    w.pages.push_back(PageDefinition{"tabpage_10",
                                     "六角棒表面积",
                                     {
                                         {"ld", kEdit, "", 293, 64, 553, 92},
                                         {"lh", kEdit, "", 293, 176, 553, 92},
                                         {"st_60", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_61", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_62", kLabel, "直径", 59, 80, 224, 72},
                                         {"st_63", kLabel, "长度", 59, 200, 224, 72},
                                         {"st_64", kLabel, "表面积", 59, 320, 197, 72},
                                         {"ls", kResult, "", 288, 300, 562, 88},
                                         {"st_65", kLabel, "平方分米", 923, 316, 251, 72},
                                         {"cb_16", kCalc, "计 算", 110, 616, 402, 112},
                                         {"cb_21", kClear, "清空", 823, 604, 457, 112},
                                     },
                                     {"ld", "lh"},
                                     "ls",
                                     {},
                                     hexBarSurface});

    // tubeSurface derives the bore as "ga" minus twice "gb" and uses "gh" as the length. The input
    // list order ga, gh, gb differs from the control order ga, gb, gh; the handler reads each box
    // by name.
    w.pages.push_back(PageDefinition{"tabpage_11",
                                     "圆管表面积",
                                     {
                                         {"ga", kEdit, "", 293, 64, 553, 92},
                                         {"st_66", kLabel, "外径", 59, 80, 224, 72},
                                         {"st_67", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_68", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_69", kLabel, "壁厚", 59, 200, 224, 72},
                                         {"gb", kEdit, "", 293, 176, 553, 92},
                                         {"st_70", kLabel, "长度", 59, 312, 178, 52},
                                         {"gh", kEdit, "", 293, 292, 553, 92},
                                         {"st_71", kLabel, "结果", 59, 420, 197, 72},
                                         {"gs", kResult, "", 288, 400, 562, 88},
                                         {"st_72", kLabel, "平方分米", 923, 416, 251, 72},
                                         {"cb_17", kCalc, "计 算", 110, 540, 402, 112},
                                         {"st_73", kLabel, "mm", 933, 284, 233, 96},
                                         {"cb_22", kClear, "清空", 859, 540, 457, 112},
                                     },
                                     {"ga", "gh", "gb"},
                                     "gs",
                                     {},
                                     tubeSurface});
    return w;
}

} // namespace

// A function-local static is initialised on the first call, once even if threads race, and every
// caller then gets a reference to the same object for the rest of the program.
const WindowDefinition &areaWindowDefinition() {
    static const WindowDefinition definition = makeAreaWindow();
    return definition;
}

} // namespace vorn::calc
