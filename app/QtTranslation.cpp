/*
 * Loads Qt's Chinese translation catalogue and installs it into the application.
 */
#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

bool LoadQtTranslation(const QString& folder) {
    // The application parents the translator, which is released from the pointer only after a
    // successful load.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) return false;
    return QCoreApplication::installTranslator(translator.release());
}

bool LoadQtTranslation() {
    return LoadQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
