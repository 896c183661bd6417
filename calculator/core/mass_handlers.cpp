#include "core/mass_handlers.h"

#include "core/numeric_text.h"

#ifdef __FAST_MATH__
#error "the calculator's results need exact IEEE arithmetic; build without -ffast-math"
#endif

namespace vorn::calc {

// Every formula is evaluated as written, one rounded double operation at a
// time (the target is built with -ffp-contract=off): the last digit shown can
// depend on it. The variables carry the handlers' established names.

std::string plateMass(const PageTexts &texts) {
    double changdu = 0, kuandu = 0, gaodu = 0, miduzhi = 0, jieguo = 0;
    changdu = textToNumber(textOf(texts, "chang"));
    kuandu = textToNumber(textOf(texts, "kuan"));
    gaodu = textToNumber(textOf(texts, "gao"));
    miduzhi = densityOf(plateMaterials(), textOf(texts, "midu01"));
    jieguo = ((((changdu * kuandu) * gaodu) * miduzhi) * 0.000001);
    return massToText(jieguo, 3);
}

std::string roundBarMass(const PageTexts &texts) {
    double zhijingzhi = 0, changduzhi = 0, miduzhi = 0, jieguo = 0;
    zhijingzhi = textToNumber(textOf(texts, "zhijing"));
    changduzhi = textToNumber(textOf(texts, "changdu"));
    miduzhi = densityOf(roundBarMaterials(), textOf(texts, "midu"));
    jieguo =
        ((((3.14 * (zhijingzhi * 0.5)) * (zhijingzhi * 0.5)) * changduzhi) * miduzhi) * 0.000001;
    return massToText(jieguo, 3);
}

std::string hexBarMass(const PageTexts &texts) {
    double zhijingzhi = 0, changduzhi = 0, miduzhi = 0, jieguo = 0;
    zhijingzhi = textToNumber(textOf(texts, "zhijing03"));
    changduzhi = textToNumber(textOf(texts, "changdu03"));
    miduzhi = densityOf(hexBarMaterials(), textOf(texts, "midu03"));
    jieguo = (((((1.732 * zhijingzhi) * zhijingzhi) * changduzhi) * miduzhi) * 0.000001) * 0.5;
    return massToText(jieguo, 3);
}

std::string tubeMass(const PageTexts &texts) {
    double zhijingzhi = 0, changduzhi = 0, miduzhi = 0, bihouzhi = 0, jieguo = 0, neijing = 0;
    zhijingzhi = textToNumber(textOf(texts, "waijing"));
    changduzhi = textToNumber(textOf(texts, "changdu04"));
    bihouzhi = textToNumber(textOf(texts, "bihou"));
    miduzhi = densityOf(tubeMaterials(), textOf(texts, "midu04"));
    // The bore is stored first; no check rejects a wall thicker than the
    // radius, whose negative bore then counts as it is.
    neijing = zhijingzhi - (bihouzhi * 2.0);
    jieguo =
        (((((3.14 * (zhijingzhi * 0.5)) * (zhijingzhi * 0.5)) * changduzhi) * miduzhi) * 0.000001) -
        (((((3.14 * (neijing * 0.5)) * (neijing * 0.5)) * changduzhi) * miduzhi) * 0.000001);
    return massToText(jieguo, 3);
}

std::string sphereMass(const PageTexts &texts) {
    // K is the double just above the one nearest to 4/3, as the tool has it.
    constexpr double kFourThirds = 1.3333333333333335;
    double zhijingzhi = 0, miduzhi = 0, jieguo = 0;
    zhijingzhi = textToNumber(textOf(texts, "dqq"));
    miduzhi = densityOf(sphereMaterials(), textOf(texts, "miduq"));
    jieguo =
        (((((kFourThirds * 3.14) * (zhijingzhi * 0.5)) * (zhijingzhi * 0.5)) * (zhijingzhi * 0.5)) *
         miduzhi) *
        0.000001;
    return massToText(jieguo, 4);
}

} // namespace vorn::calc
