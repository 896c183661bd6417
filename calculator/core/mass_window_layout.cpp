/*
 * Builds the mass window's definition as a table of five tab pages. Each page pairs its dimension
 * boxes with a material list, a result box and the mass_handlers function that fills it. A page's
 * material set and the set its handler passes to densityOf come from the same function, so a
 * material chosen in the list can be found by its text. Input and list names are the string keys
 * the handlers read, so renaming a control here means changing the handler with it.
 * massWindowDefinition builds the table once and shares it.
 */
#include "core/mass_handlers.h"
#include "core/window_definitions.h"

namespace vorn::calc {

namespace {

constexpr ControlKind kLabel = ControlKind::Label;
constexpr ControlKind kEdit = ControlKind::Edit;
constexpr ControlKind kResult = ControlKind::ResultBox;
// This is the kind used for every page's material list ("midu01", "midu", "midu03", "midu04",
// "miduq"), whose selected text each handler turns into a density.
constexpr ControlKind kList = ControlKind::MaterialList;
constexpr ControlKind kCalc = ControlKind::CalculateButton;
constexpr ControlKind kClear = ControlKind::ClearButton;

// Builds the definition in a local and returns it by value; only the static initialiser below
// calls it, so it runs once.
WindowDefinition makeMassWindow() {
    WindowDefinition w{"main", "质量计算", 5019, 1684, 0, 32, 4974, 1536, 20, {}};

    // plateMass multiplies "chang", "kuan" and "gao" with the density looked up in
    // plateMaterials() from "midu01", then scales by 1e-6. For example, 1000 × 500 × 10 with
    // density 7.85 gives 39.25.
    w.pages.push_back(PageDefinition{"tabpage_1",
                                     "矩形板材质量",
                                     {
                                         {"st_8", kLabel, "长度", 59, 80, 187, 72},
                                         {"chang", kEdit, "", 293, 64, 553, 92},
                                         {"st_9", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_11", kLabel, "宽度", 59, 200, 174, 72},
                                         {"kuan", kEdit, "", 293, 176, 553, 92},
                                         {"st_10", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_15", kLabel, "厚度", 64, 320, 197, 72},
                                         {"gao", kEdit, "", 288, 296, 553, 92},
                                         {"st_16", kLabel, "mm", 946, 304, 224, 72},
                                         {"st_12", kLabel, "材料", 59, 424, 187, 72},
                                         {"midu01", kList, "", 288, 416, 686, 788},
                                         {"st_13", kLabel, "重量", 59, 552, 183, 72},
                                         {"sle_4", kResult, "", 288, 536, 562, 92},
                                         {"st_14", kLabel, "千克", 946, 556, 224, 72},
                                         {"cb_5", kCalc, "计 算", 110, 692, 402, 112},
                                         {"cb_2", kClear, "清 空", 603, 692, 439, 112},
                                     },
                                     {"chang", "kuan", "gao"},
                                     "sle_4",
                                     plateMaterials(),
                                     plateMass});

    // roundBarMass halves "zhijing" into a radius and takes 3.14·r²·"changdu" times the density
    // from roundBarMaterials(). Its material list and this page's must therefore stay the same
    // set.
    w.pages.push_back(PageDefinition{"tabpage_2",
                                     "圆形棒材质量",
                                     {
                                         {"st_1", kLabel, "直径", 59, 80, 224, 72},
                                         {"zhijing", kEdit, "", 293, 64, 553, 92},
                                         {"st_4", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_3", kLabel, "长度", 59, 200, 224, 72},
                                         {"changdu", kEdit, "", 293, 176, 553, 92},
                                         {"st_5", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_2", kLabel, "材料", 59, 332, 224, 72},
                                         {"midu", kList, "", 288, 304, 686, 788},
                                         {"st_7", kLabel, "重量", 59, 448, 197, 72},
                                         {"sle_1", kResult, "", 288, 428, 562, 92},
                                         {"st_6", kLabel, "千克", 923, 444, 224, 72},
                                         {"cb_4", kCalc, "计 算", 110, 616, 402, 112},
                                         {"cb_3", kClear, "清 空", 640, 616, 457, 112},
                                     },
                                     {"zhijing", "changdu"},
                                     "sle_1",
                                     roundBarMaterials(),
                                     roundBarMass});

    // This page's inputs carry the suffix 03 so they stay distinct from the round bar's "zhijing"
    // and "changdu". hexBarMass computes 1.732·d²·L·density·1e-6·0.5.
    w.pages.push_back(PageDefinition{"tabpage_3",
                                     "六角棒材质量",
                                     {
                                         {"d", kLabel, "直径", 59, 80, 224, 72},
                                         {"zhijing03", kEdit, "", 293, 64, 553, 92},
                                         {"st_23", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_20", kLabel, "长度", 59, 200, 224, 72},
                                         {"changdu03", kEdit, "", 293, 176, 553, 92},
                                         {"st_22", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_18", kLabel, "材料", 59, 332, 224, 72},
                                         {"midu03", kList, "", 288, 304, 686, 788},
                                         {"st_17", kLabel, "重量", 59, 448, 197, 72},
                                         {"sle_5", kResult, "", 288, 428, 562, 88},
                                         {"st_19", kLabel, "千克", 923, 444, 224, 72},
                                         {"cb_6", kCalc, "计 算", 110, 616, 402, 112},
                                         {"cb_8", kClear, "清 空", 677, 616, 457, 112},
                                     },
                                     {"zhijing03", "changdu03"},
                                     "sle_5",
                                     hexBarMaterials(),
                                     hexBarMass});

    // tubeMass reads "waijing" as the outer diameter and subtracts twice "bihou" to get the bore.
    // The inputs are listed waijing, changdu04, bihou, while the controls run waijing, bihou,
    // changdu04; the handler reads each box by name.
    w.pages.push_back(PageDefinition{"tabpage_4",
                                     "圆形管材质量",
                                     {
                                         {"st_21", kLabel, "外径", 59, 80, 224, 72},
                                         {"waijing", kEdit, "", 293, 64, 553, 92},
                                         {"st_28", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_26", kLabel, "壁厚", 59, 200, 224, 72},
                                         {"bihou", kEdit, "", 293, 176, 553, 92},
                                         {"st_27", kLabel, "mm", 942, 184, 224, 72},
                                         {"st_30", kLabel, "长度", 59, 312, 178, 52},
                                         {"changdu04", kEdit, "", 293, 292, 553, 92},
                                         {"mm", kLabel, "mm", 937, 316, 457, 52},
                                         {"st_24", kLabel, "材料", 59, 432, 224, 72},
                                         {"midu04", kList, "", 293, 408, 567, 528},
                                         {"st_25", kLabel, "重量", 59, 548, 197, 72},
                                         {"sle_6", kResult, "", 288, 528, 562, 88},
                                         {"st_29", kLabel, "千克", 923, 544, 224, 72},
                                         {"cb_7", kCalc, "计 算", 110, 668, 402, 112},
                                         {"cb_9", kClear, "清 空", 640, 668, 457, 112},
                                     },
                                     {"waijing", "changdu04", "bihou"},
                                     "sle_6",
                                     tubeMaterials(),
                                     tubeMass});

    // This is the mass window's own sphere page, kept apart from the area window's tabpage_8.
    // sphereMass formats its result to 4 places, while the other mass pages use 3.
    w.pages.push_back(PageDefinition{"tabpage_9",
                                     "圆球体质量",
                                     {
                                         {"st_56", kLabel, "直径", 59, 80, 224, 72},
                                         {"dqq", kEdit, "", 293, 64, 553, 92},
                                         {"st_55", kLabel, "mm", 942, 72, 224, 72},
                                         {"st_59", kLabel, "材料", 55, 252, 183, 64},
                                         {"miduq", kList, "", 274, 220, 686, 788},
                                         {"st_57", kLabel, "重量", 59, 384, 197, 72},
                                         {"sqq", kResult, "", 288, 364, 562, 92},
                                         {"st_58", kLabel, "千克", 933, 380, 224, 72},
                                         {"cb_15", kCalc, "计 算", 110, 616, 402, 112},
                                         {"cb_20", kClear, "清空", 713, 604, 457, 112},
                                     },
                                     {"dqq"},
                                     "sqq",
                                     sphereMaterials(),
                                     sphereMass});
    return w;
}

} // namespace

// A function-local static is initialised on the first call, once even if threads race, and every
// caller shares that one object for the rest of the program.
const WindowDefinition &massWindowDefinition() {
    static const WindowDefinition definition = makeMassWindow();
    return definition;
}

} // namespace vorn::calc
