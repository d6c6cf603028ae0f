/*
 * Installs KReport's translation catalogs for a language code and reads plugins' localized names.
 * PastasLocaleIdioma turns the code into locale folder names, the most specific first; both other
 * functions search those folders in that order. CarregarTraducoesMotorRelatorio keeps a
 * process-wide record of the installed translators, returning the same files again for the same
 * language and removing and deleting the previous translators before a new load.
 */
#include "ui/reports/TraducaoMotorRelatorio.h"

#include <KReport3/KReportPluginManager>
#include <KReport3/KReportPluginMetaData>

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTranslator>

#include <algorithm>
#include <vector>

namespace vx::ui {

namespace {

// QPointer lets the record notice translators deleted elsewhere, for instance along with the
// application that parents them.
struct TTraducoesInstaladas {
  bool Carregadas = false;
  QString Idioma;
  QStringList Arquivos;
  std::vector<QPointer<QTranslator>> Tradutores;  // children of the application
};

TTraducoesInstaladas& Instaladas() {
  static TTraducoesInstaladas instaladas;
  return instaladas;
}

}  // namespace

// Splits on '-' or '_': "pt-br" gives "pt_BR" then "pt", "pt" gives just "pt", and a blank code
// gives no folders.
QStringList PastasLocaleIdioma(std::string_view idioma) {
  const QString codigo =
      QString::fromUtf8(idioma.data(), static_cast<int>(idioma.size())).trimmed();
  if (codigo.isEmpty()) {
    return {};
  }
  const QStringList partes = codigo.split(QRegularExpression(QStringLiteral("[-_]")));
  const QString lingua = partes.front().toLower();
  QStringList pastas;
  if (partes.size() > 1 && !partes[1].isEmpty()) {
    pastas << lingua + QLatin1Char('_') + partes[1].toUpper();
  }
  pastas << lingua;
  return pastas;
}

// Looks up "Name[pt_BR]" and then "Name[pt]" in the plugin's KPlugin object; an unknown plugin or
// a missing localized name gives an empty string.
QString NomeItemMotorRelatorio(const QString& id, std::string_view idioma) {
  const KReportPluginMetaData* descricao = KReportPluginManager::self()->pluginMetaData(id);
  if (!descricao) {
    return {};
  }
  const QJsonObject plugin = descricao->rawData().value(QStringLiteral("KPlugin")).toObject();
  for (const QString& pasta : PastasLocaleIdioma(idioma)) {
    const QString nome = plugin.value(QStringLiteral("Name[%1]").arg(pasta)).toString();
    if (!nome.isEmpty()) {
      return nome;
    }
  }
  return {};
}

QStringList CarregarTraducoesMotorRelatorio(std::string_view idioma) {
  QCoreApplication* aplicacao = QCoreApplication::instance();
  TTraducoesInstaladas& instaladas = Instaladas();
  const QString codigo = QString::fromUtf8(idioma.data(), static_cast<int>(idioma.size()));
  // Without an application nothing is installed and the record is left as it was.
  if (!aplicacao) {
    return {};
  }
  const bool aindaInstaladas =
      std::all_of(instaladas.Tradutores.begin(), instaladas.Tradutores.end(),
                  [](const QPointer<QTranslator>& tradutor) { return !tradutor.isNull(); });
  // A cached list is reused only while every translator is still alive; one that vanished forces a
  // full reload.
  if (instaladas.Carregadas && instaladas.Idioma == codigo && aindaInstaladas) {
    return instaladas.Arquivos;
  }
  for (const QPointer<QTranslator>& tradutor : instaladas.Tradutores) {
    if (tradutor) {
      QCoreApplication::removeTranslator(tradutor);
      delete tradutor.data();
    }
  }
  // The record is marked loaded even if no catalog is found, so a repeat call returns the empty
  // list.
  instaladas = TTraducoesInstaladas{true, codigo, {}, {}};
  const QStringList pastas = PastasLocaleIdioma(idioma);
  for (const std::string_view catalogo : kCatalogosMotorRelatorio) {
    const QString nome = QString::fromLatin1(catalogo.data(), static_cast<int>(catalogo.size()));
    for (const QString& pasta : pastas) {
      const QString arquivo =
          QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                 QStringLiteral("locale/%1/LC_MESSAGES/%2.qm").arg(pasta, nome));
      if (arquivo.isEmpty()) {
        continue;
      }
      auto* tradutor = new QTranslator(aplicacao);
      // A file that fails to load is dropped and the next, less specific folder is tried.
      if (!tradutor->load(arquivo)) {
        delete tradutor;
        continue;
      }
      QCoreApplication::installTranslator(tradutor);
      instaladas.Tradutores.emplace_back(tradutor);
      instaladas.Arquivos << arquivo;
      // One file per catalog: the first folder whose file both exists and loads.
      break;
    }
  }
  return instaladas.Arquivos;
}

}  // namespace vx::ui
