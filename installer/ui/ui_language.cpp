/*
 * Switches the application's locale and Qt's own texts between English and Chinese, and picks the
 * matching font. At most one translator is installed at a time: a static pointer keeps the one
 * from the last call, and each call removes and deletes it before loading another.
 */
#include "ui_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorn::setup::ui {

bool applyUiLanguage(Language language) {
    static QTranslator *installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const bool chinese = language == Language::Chinese;
    const QLocale locale = chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                   : QLocale(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(locale);
    // English needs no translator, since Qt's built-in texts are already English.
    if (!chinese) return true;
    auto translator = std::make_unique<QTranslator>();
    // Loads the qtbase file for zh_CN from Qt's translations folder; on failure the unique_ptr
    // deletes the unused translator.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
    return true;
}

QFont uiTextFont(Language language) {
    QFont font;
    if (language == Language::Chinese) {
        font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
        font.setPointSize(9);
    } else {
        font.setFamilies({QStringLiteral("Sans Serif")});
        font.setPointSize(8);
    }
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace vorn::setup::ui
