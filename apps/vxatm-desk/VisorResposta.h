#pragma once

// The log page's view of a raw AT&M answer: the answer indented, read-only,
// and a find bar under it (Ctrl+F goes to it; Enter or F3 finds the next
// occurrence, Shift+Enter or Shift+F3 the previous one, from the end back to
// the start and round again).

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vx::desk {

class TVisorResposta : public QWidget {
 public:
  // The captions are written in Portuguese (the live form's translation
  // translates them with the window); naoEncontrado, said beside the field
  // when a text is not found, and vazio, shown while no row is chosen, come
  // translated.
  TVisorResposta(const QString& naoEncontrado, const QString& vazio, QWidget* parent = nullptr);

  // Shows an answer as stored (indented when it is XML); the find field
  // keeps its text.
  void Mostrar(const std::string& resposta);
  void Limpar();

  // Selects the next (or previous) occurrence of the find field's text, any
  // letter case, going round at the end; false, and a word beside the field,
  // when there is none.
  bool Localizar(bool paraTras = false);
  // Puts the cursor in the find field with its text selected.
  void FocarLocalizar();

  QPlainTextEdit* Texto() const { return ftexto; }
  QLineEdit* CampoLocalizar() const { return fedLocalizar; }

 private:
  void AvisoLocalizar(bool encontrado);

  QPlainTextEdit* ftexto = nullptr;
  QLineEdit* fedLocalizar = nullptr;
  QPushButton* fbtAnterior = nullptr;
  QPushButton* fbtProximo = nullptr;
  QLabel* flbLocalizar = nullptr;
  QString fnaoEncontrado;
};

}  // namespace vx::desk
