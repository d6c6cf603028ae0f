#pragma once

#include "vxframework/platform/Clock.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/services/VXLinguas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx::framework::teste {

// A term list with Mexican Spanish and English entries, comments and lines
// that the reader has to skip.
inline const std::vector<std::string> kListaPadrao = {
    "; lista de teste",
    "?=SALVAR",
    "PT-BR=Salvar",
    "ES-MX=Guardar",
    "EN=Save",
    "?=LINHAUM^MLINHADOIS",
    "PT-BR=Linha um^MLinha dois",
    "ES-MX=Línea uno^MLínea dos",
    "  ?  =  cancelar  ",
    "  ES-MX  =  Cancelar MX  ",
    "?=REGISTRO%SSALVO",
    "ES-MX=Registro %s guardado",
    "?=%SA%S",
    "ES-MX=%s al %s",
    "?=SIM",
    "ES-MX=Sí",
    "?=NÃO",
    "ES-MX=No",
    "?=OK",
    "ES-MX=Aceptar",
    "?=CONFIRMAÇÃO",
    "ES-MX=Confirmación",
    "?=ATENÇÃO",
    "ES-MX=Atención",
    "?=NOME",
    "ES-MX=Nombre",
    "EN=Name",
    ";ES-MX=comentario",
    "LINHA SEM IGUAL",
    "",
    "?=VALOR%DINVÁLIDO",
    "ES-MX=Valor %d no válido",
};

// A private folder with the term list, headless dialogs, a clock that stands
// still and a translation component wired to them.
class LinguasTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modelo = (std::filesystem::temp_directory_path() / "vxlinguas_XXXXXX").string();
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    pasta = modelo;
    EscreverLista(kListaPadrao);
    linguas = std::make_unique<TVXLinguas>(&dialogos, relogio);
  }

  void TearDown() override {
    std::error_code erro;
    std::filesystem::remove_all(pasta, erro);
  }

  void EscreverLista(const std::vector<std::string>& linhas,
                     TextEncoding codificacao = TextEncoding::Utf8Bom) {
    WriteTextFile(pasta / "orvalis-todos.lng", linhas, codificacao);
  }

  // The component in Mexican Spanish with the folder's list and its log.
  void Espanhol() {
    linguas->SetDiretorioListas(pasta.string());
    linguas->SetIdioma("es-mx");
    linguas->SetNomeLogTermoDesconhecido(ArquivoLog().string());
  }

  std::filesystem::path ArquivoLog() const { return pasta / "termosDesc.txt"; }

  std::vector<std::string> LinhasLog() const {
    if (!std::filesystem::exists(ArquivoLog())) {
      return {};
    }
    return ReadTextFile(ArquivoLog()).lines;
  }

  static std::string Bytes(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path pasta;
  ManualClock relogio{DateTime{2024, 3, 15, 9, 5, 7, 0}};
  TDialogosRoteiro dialogos;
  std::unique_ptr<TVXLinguas> linguas;
};

// Sets an environment variable for the life of the object.
class VariavelAmbiente {
 public:
  VariavelAmbiente(const char* nome, const char* valor) : nome_(nome) {
    if (const char* atual = std::getenv(nome)) {
      anterior_ = atual;
    }
    setenv(nome, valor, 1);
  }
  ~VariavelAmbiente() {
    if (anterior_) {
      setenv(nome_, anterior_->c_str(), 1);
    } else {
      unsetenv(nome_);
    }
  }
  VariavelAmbiente(const VariavelAmbiente&) = delete;
  VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

 private:
  const char* nome_;
  std::optional<std::string> anterior_;
};

}  // namespace vx::framework::teste
