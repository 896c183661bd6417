/*
 * Computes the area window's results. Each handler parses its page's boxes with textToNumber,
 * applies one fixed formula in millimetres, scales the result and formats it.
 */
#include "core/area_handlers.h"

#include "core/numeric_text.h"

#ifdef __FAST_MATH__
#error "the calculator's results need exact IEEE arithmetic; build without -ffast-math"
#endif

namespace vorn::calc {

// Every formula is evaluated as written, one rounded double operation at a
// time (the target is built with -ffp-contract=off). The variables carry the
// handlers' established names.

std::string rectangleArea(const PageTexts &texts) {
    double ll = 0, ww = 0, jieguo = 0;
    ll = textToNumber(textOf(texts, "l"));
    ww = textToNumber(textOf(texts, "w"));
    // Square millimetres times 1e-6 gives square metres: l 2000 and w 500 give 1.
    jieguo = (ll * ww) * 0.000001;
    return numberToText(jieguo);
}

std::string cuboidSurface(const PageTexts &texts) {
    double aa = 0, bb = 0, cc = 0, ssjieguo = 0;
    aa = textToNumber(textOf(texts, "a"));
    bb = textToNumber(textOf(texts, "b"));
    cc = textToNumber(textOf(texts, "c"));
    // This is 2(ab + bc + ac) in mm², times 1e-4 for dm², so a = b = c = 100 gives 6. The sum is
    // symmetric, so which box holds which side does not change it.
    ssjieguo = ((((aa * bb) + (bb * cc)) + (aa * cc)) * 2.0) * 0.0001;
    return numberToText(ssjieguo);
}

std::string cylinderSurface(const PageTexts &texts) {
    double d = 0, h = 0, ssjieguo = 0;
    d = textToNumber(textOf(texts, "dd"));
    h = textToNumber(textOf(texts, "hh"));
    // Side area plus both end discs, with π taken as 3.1415926 and the result rounded to 4 places
    // before formatting.
    double x = (((3.1415926 * d) * h) + (((3.1415926 * d) * d) * 0.5)) * 0.0001;
    ssjieguo = roundToPlaces(x, 4);
    return numberToText(ssjieguo);
}

std::string sphereSurface(const PageTexts &texts) {
    double d = 0, ssjieguo = 0;
    d = textToNumber(textOf(texts, "qd"));
    double x = ((3.1415926 * d) * d) * 0.0001;
    ssjieguo = roundToPlaces(x, 4);
    return numberToText(ssjieguo);
}

std::string hexBarSurface(const PageTexts &texts) {
    double zhijingzhi = 0, changduzhi = 0, jieguo = 0;
    zhijingzhi = textToNumber(textOf(texts, "ld"));
    changduzhi = textToNumber(textOf(texts, "lh"));
    jieguo = (((1.732 * zhijingzhi) * zhijingzhi) + (((zhijingzhi * 6.0) / 1.732) * changduzhi)) *
             0.0001;
    return massToText(jieguo, 3);
}

std::string tubeSurface(const PageTexts &texts) {
    double zhijingzhi = 0, changduzhi = 0, bihouzhi = 0, neijing = 0, jieguo = 0;
    zhijingzhi = textToNumber(textOf(texts, "ga"));
    changduzhi = textToNumber(textOf(texts, "gh"));
    bihouzhi = textToNumber(textOf(texts, "gb"));
    neijing = zhijingzhi - (bihouzhi * 2.0);
    // The ends are twice the outer disc minus the bore, and the walls use outer plus inner
    // circumference times length. π is 3.14 here, unlike in the cylinder and sphere handlers.
    jieguo = ((((((3.14 * (zhijingzhi * 0.5)) * (zhijingzhi * 0.5)) -
                 ((3.14 * (neijing * 0.5)) * (neijing * 0.5))) *
                2.0) +
               (((3.14 * zhijingzhi) + (3.14 * neijing)) * changduzhi)) *
              0.0001);
    return massToText(jieguo, 3);
}

} // namespace vorn::calc
