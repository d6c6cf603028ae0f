/*
 * Tests the database settings reader TAtemServiceArquivoBancoDeDados in three layers. The static
 * lookup Valor is checked against lists of lines, with no file. The reading of a real file is
 * checked across line ends, byte-order marks and UTF-16. The missing-file error, the check for
 * read access by others, and the messages of ExigirServidor are checked on files written into a
 * temporary folder.
 */
#include "service/AtemServiceArquivoBancoDeDados.h"
#include "support/ServiceProcess.h"
#include "vxframework/platform/TextFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace vx {
namespace {

// One table row for Valor: the lines searched, the name asked for and the value expected. The
// title is streamed with any failure so that the failing row is named.
struct LookupCase {
  const char* title;
  std::vector<std::string> lines;
  const char* name;
  const char* expected;
};

class SettingsLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(SettingsLookup, FindsTheValueByTheFileRules) {
  const LookupCase& c = GetParam();
  // Valor is called on the class itself, so these rules need no file on disk.
  EXPECT_EQ(TAtemServiceArquivoBancoDeDados::Valor(c.lines, c.name), c.expected) << c.title;
}

// Together the rows fix the rules. Names compare without regard to case but otherwise exactly, so
// "USUARIO =x" or "SERVIDOR2=x" is another name. Only the first '=' splits a line, so
// "SENHA=a=b==c" gives "a=b==c". Blanks in the value are kept. The first matching line wins even
// when its value is empty. Lines without '=' are skipped. A missing name gives "".
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsLookup,
    ::testing::Values(
        LookupCase{"name in lower case", {"servidor=sqlite:/x.db"}, "SERVIDOR", "sqlite:/x.db"},
        LookupCase{"name in mixed case", {"Usuario=erp"}, "USUARIO", "erp"},
        LookupCase{
            "value with '=' keeps everything after the first", {"SENHA=a=b==c"}, "SENHA", "a=b==c"},
        LookupCase{"blanks around the value are kept", {"USUARIO= erp "}, "USUARIO", " erp "},
        LookupCase{"first of two lines wins", {"USUARIO=um", "USUARIO=dois"}, "USUARIO", "um"},
        LookupCase{"a blank before '=' makes another name",
                   {"USUARIO =errado", "USUARIO=certo"},
                   "USUARIO",
                   "certo"},
        LookupCase{"only a blank-named line gives nothing", {"SENHA =x"}, "SENHA", ""},
        LookupCase{"missing name gives empty", {"SERVIDOR=x"}, "SENHA", ""},
        LookupCase{"section headers and lines without '=' are ignored",
                   {"[BANCO]", "SERVIDOR", "SERVIDOR=db"},
                   "SERVIDOR",
                   "db"},
        LookupCase{"empty value", {"SENHA=", "SENHA=later"}, "SENHA", ""},
        LookupCase{"a longer name does not match", {"SERVIDOR2=x", "SERVIDOR=y"}, "SERVIDOR", "y"},
        LookupCase{"accents in the value survive", {"SENHA=çãé"}, "SENHA", "çãé"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

class SettingsFile : public ::testing::Test {
 protected:
  // Writes the bytes raw, in binary mode, so CR, LF and marks reach the reader unchanged. The
  // temporary stream is closed at the end of the statement, so the file is complete before its
  // path is returned.
  std::filesystem::path Write(const std::string& bytes) {
    const auto path = folder_.Path() / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  test::TempFolder folder_;
};

TEST_F(SettingsFile, MissingFileNamesTheRealPath) {
  const auto path = folder_.Path() / "VXSRV5914_Service_Arquivo_Dados_Banco.ini";
  try {
    TAtemServiceArquivoBancoDeDados arquivo(path);
    // Reaching this line means the constructor accepted a file that does not exist.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message must carry the full path that was asked for.
    EXPECT_EQ(std::string(e.what()), "Arquivo " + path.string() + " não encontrado");
  }
}

struct EncodingCase {
  const char* title;
  std::string bytes;
};

class SettingsFileEncodings : public SettingsFile,
                              public ::testing::WithParamInterface<EncodingCase> {};

// Every encoding row must give the same three values. The password "sé=nha " checks that an
// accent, an inner '=' and a trailing blank survive each decoding.
TEST_P(SettingsFileEncodings, ReadsTheThreeNames) {
  const auto path = Write(GetParam().bytes);
  TAtemServiceArquivoBancoDeDados arquivo(path);
  EXPECT_EQ(arquivo.Servidor(), "sqlite:/var/lib/x/erp.db");
  EXPECT_EQ(arquivo.Usuario(), "erp");
  EXPECT_EQ(arquivo.Senha(), "sé=nha ");
  EXPECT_EQ(arquivo.Arquivo(), path);
}

// Builds the only row whose bytes are not written literally, by encoding the UTF-8 text as UTF-16
// LE with a mark.
std::string Utf16Le(const std::string& utf8) {
  return EncodeText(utf8, TextEncoding::Utf16LeBom);
}

INSTANTIATE_TEST_SUITE_P(
    LineEndsAndMarks, SettingsFileEncodings,
    ::testing::Values(
        EncodingCase{"CR LF",
                     "SERVIDOR=sqlite:/var/lib/x/erp.db\r\nUSUARIO=erp\r\nSENHA=sé=nha \r\n"},
        EncodingCase{"LF without a last break",
                     "SERVIDOR=sqlite:/var/lib/x/erp.db\nUSUARIO=erp\nSENHA=sé=nha "},
        EncodingCase{"CR", "SERVIDOR=sqlite:/var/lib/x/erp.db\rUSUARIO=erp\rSENHA=sé=nha \r"},
        EncodingCase{
            "UTF-8 with mark",
            "\xEF\xBB\xBFSERVIDOR=sqlite:/var/lib/x/erp.db\r\nUSUARIO=erp\r\nSENHA=sé=nha "},
        EncodingCase{
            "UTF-16 LE with mark",
            Utf16Le("SERVIDOR=sqlite:/var/lib/x/erp.db\r\nUSUARIO=erp\r\nSENHA=sé=nha \r\n")}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// 0600 grants the owner alone and gives false. 0640 (group read) and 0604 (others read) both give
// true. A new object is built after each chmod.
TEST_F(SettingsFile, TellsWhenOthersCanReadIt) {
  const auto path = Write("SENHA=x\r\n");
  chmod(path.c_str(), 0600);
  EXPECT_FALSE(TAtemServiceArquivoBancoDeDados(path).LegivelPorOutros());
  chmod(path.c_str(), 0640);
  EXPECT_TRUE(TAtemServiceArquivoBancoDeDados(path).LegivelPorOutros());
  chmod(path.c_str(), 0604);
  EXPECT_TRUE(TAtemServiceArquivoBancoDeDados(path).LegivelPorOutros());
}

struct ServerCase {
  const char* title;
  const char* bytes;
  const char* error;  // what the message says after the file's path; "" when accepted
};

class SettingsServer : public SettingsFile, public ::testing::WithParamInterface<ServerCase> {};

// Without a server no engine can be reached: the settings are blamed, with
// the file's path, before any engine is tried.
TEST_P(SettingsServer, IsRequiredAndNamedInTheError) {
  const ServerCase& c = GetParam();
  const auto path = Write(c.bytes);
  TAtemServiceArquivoBancoDeDados arquivo(path);
  // An empty expected error marks a row that must be accepted.
  if (std::string(c.error).empty()) {
    EXPECT_NO_THROW(arquivo.ExigirServidor()) << c.title;
    return;
  }
  try {
    arquivo.ExigirServidor();
    ADD_FAILURE() << c.title << ": no error";
  } catch (const std::runtime_error& e) {
    const std::string message = e.what();
    // rfind(..., 0) == 0 checks that the message starts with "Arquivo <path>" followed by the
    // row's text.
    EXPECT_EQ(message.rfind("Arquivo " + path.string() + c.error, 0), 0u) << c.title << message;
    // The message must show the expected form of the value, and must never echo the password
    // written into the file.
    EXPECT_NE(message.find("sqlite:<arquivo>"), std::string::npos) << message;
    EXPECT_EQ(message.find("s3nh4"), std::string::npos) << message;
  }
}

// A missing SERVIDOR line, including one with a blank before '=', and a value that is empty or
// only blanks give different messages. Unlike Valor, here a blank-only value counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsServer,
    ::testing::Values(
        ServerCase{"no SERVIDOR line", "USUARIO=erp\r\nSENHA=s3nh4\r\n",
                   " sem a linha SERVIDOR=: "},
        ServerCase{"an empty file", "", " sem a linha SERVIDOR=: "},
        ServerCase{"a blank before '=' is another name", "SERVIDOR =sqlite:/x.db\r\nSENHA=s3nh4",
                   " sem a linha SERVIDOR=: "},
        ServerCase{"empty value", "SERVIDOR=\r\nSENHA=s3nh4\r\n", ": SERVIDOR está vazio; "},
        ServerCase{"blanks only", "SERVIDOR= \t \r\nSENHA=s3nh4\r\n", ": SERVIDOR está vazio; "},
        ServerCase{"the first line wins even when empty", "SERVIDOR=\r\nSERVIDOR=sqlite:/x.db\r\n",
                   ": SERVIDOR está vazio; "},
        ServerCase{"a value in lower-case name", "servidor=sqlite:/x.db\r\n", ""},
        ServerCase{"an Oracle identifier", "SERVIDOR=//db:1521/ERP\r\n", ""}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

}  // namespace
}  // namespace vx
