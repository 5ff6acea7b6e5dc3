/*
 * Keeps the users registry: adds, edits and deletes users, with their own groups and their copies
 * in other stores' databases where the installation calls for them. Incluir or Alterar checks the
 * right and sets `modo`, Gravar validates, stores and clears it, and Cancelar drops the edit. The
 * user's row is saved first and the groups and store copies follow, while Excluir removes the
 * store copies before the local rows.
 */
#include "services/usuarios.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/sessao.h"
#include "services/auxiliares.h"
#include "services/hash_senha.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/copia.h"
#include "services/registro.h"
#include "services/tabelas_servicos.h"

#include <QHash>
#include <exception>

namespace krav {

namespace {

// First and last store number, each appended to the folder prefix to name a store's folder.
constexpr int PrimeiraLoja = 1;
constexpr int UltimaLoja = 7;

// The column is upper-cased here, so the value bound to it must be upper-cased too; rows stored in
// small letters are then found as well.
const QString SqlUsuarioSemCaixa = QStringLiteral("UPPER(Codigo) = ?");

// Default store folders of the installations that copy their users.
const QHash<int, QString>& pastasLojasPadrao()
{
    // These are prefixes, not whole folders: the store number is added at the end, so store 3 of
    // the first one is "Tirvel\Loja03".
    static const QHash<int, QString> p = {{51, QStringLiteral("Tirvel\\Loja0")},
                                          {167, QStringLiteral("Tirvel\\Sipelu\\Loja0")}};
    return p;
}

} // namespace

void defineTabelasUsuarios()
{
    static const bool feito = [] {
        // The group tables that gruposDoUsuario and Excluir work on are declared there.
        defineTabelasServicos();
        Catalogo& c = Catalogo::global();
        // The password column holds a salted hash: far wider than the
        // 8 characters a user types.
        if (!c.procura(QStringLiteral("Usuarios")))
            c.define(Tabela("Usuarios")
                         .str("Codigo", 6)
                         .str("Nome", 35)
                         .str("Senha", 128)
                         .str("Nivel", 3)
                         .smallint("Loja")
                         .str("AssinaturaEmail", 20)
                         .str("Ativo", 1)
                         .chave("Codigo"));
        // Kept by the launcher's administration; only its users are read here.
        if (!c.procura(QStringLiteral("UsuariosPorEmpresa")))
            c.define(Tabela("UsuariosPorEmpresa").str("usuario", 6).indice("Usuario", "usuario"));
        return true;
    }();
    (void)feito;
}

// Looks only at the built-in list. A folder set in the ini file changes where the copies go, but
// does not by itself make Gravar or Excluir copy.
bool copiaUsuariosParaLojas(int fatModNf) { return pastasLojasPadrao().contains(fatModNf); }

// The folder in the ini file wins. When the file is missing or the entry is blank, the built-in
// default applies, and an installation without one gets an empty text.
QString PastaLojasUsuarios(int fatModNf)
{
    const QString ini = caminhos::achaSemCaixa(caminhos::instalacao(), QStringLiteral("ConfigTirvel.ini"));
    const QString pasta = ini.isEmpty() ? QString()
                                        : LeStringIni(ini, QStringLiteral("LojasUsuarios"), QStringLiteral("Pasta")).trimmed();
    return pasta.isEmpty() ? pastasLojasPadrao().value(fatModNf) : pasta;
}

QStringList DiretoriosLojasUsuarios()
{
    const Contexto& c = contexto();
    const QString pasta = PastaLojasUsuarios(c.FatModNf);
    QStringList diretorios;
    if (pasta.isEmpty())
        return diretorios;
    // The current store is left out, since its own database already has the change. With store 2
    // current the list holds stores 1 and 3 to 7; a current store outside 1 to 7 leaves all seven.
    for (int loja = PrimeiraLoja; loja <= UltimaLoja; ++loja) {
        if (loja != c.LojaAtual)
            diretorios << pasta + QString::number(loja);
    }
    return diretorios;
}

void CopiaUsuarioParaLojas(Banco& origem, const QString& codigo)
{
    defineTabelasUsuarios();
    CopiaLinhasParaEmpresas(origem, {{QStringLiteral("Usuarios"), SqlUsuarioSemCaixa, {codigo.toUpper()}}},
                            DiretoriosLojasUsuarios());
}

void ExcluiUsuarioDasLojas(const QString& codigo)
{
    defineTabelasUsuarios();
    ExcluiLinhasDasEmpresas({{QStringLiteral("Usuarios"), SqlUsuarioSemCaixa, {codigo.toUpper()}}},
                            DiretoriosLojasUsuarios());
}

// ---------------------------------------------------------------- registry

CadastroUsuarios::CadastroUsuarios(Banco* banco) : banco_(banco)
{
    // Must come before tbUsu is given its table name, so that the layout is already in the
    // catalogue.
    defineTabelasUsuarios();
    tbUsu.setBanco(&this->banco());
    tbUsu.SetTableName(QStringLiteral("Usuarios"));
    tbUsu.Name = QStringLiteral("tbUsu");
    tbUsu.AfterPost = [](DataSet& ds) { SalvaAlteracoesTabela(ds); };
    tbUsu.AfterOpen = [](DataSet& ds) { ds["Codigo"].DisplayLabel = QStringLiteral("Código"); };
}

// Without a database given at construction, the one holding the rights is used. tbUsu and the
// direct SQL both go through here, which lets Excluir cover them with one transaction.
Banco& CadastroUsuarios::banco() const { return banco_ ? *banco_ : bancoDosDireitos(); }

void CadastroUsuarios::FormShow()
{
    tbUsu.Open();
    const Contexto& c = contexto();
    GravaLogSistema(c.FilialAtual, QStringLiteral("foCadUsuarios"), QStringLiteral("A"), c.UsuarioAtual, QString(),
                    QStringLiteral("Acesso Cadastro de Usuários"));
}

// `modo` becomes "I" only once the new record is open. Gravar relies on it to demand a password.
bool CadastroUsuarios::Incluir()
{
    if (!TemPermissaoAtual(QStringLiteral("IncUsu")))
        return false;
    if (!IncluiRegistro(tbUsu))
        return false;
    tbUsu["Nivel"].SetAsString(QStringLiteral("USU"));
    modo = QStringLiteral("I");
    return true;
}

// Blanks inside the code go too, not just those at the ends: "JO AO" becomes "JOAO".
QString CadastroUsuarios::CodigoSemBrancos(const QString& texto)
{
    QString s = texto;
    s.remove(QLatin1Char(' '));
    return s;
}

// Compares without regard to case, so "ana" is taken when "ANA" exists. It shows the message
// itself, so a caller needs only the result.
bool CadastroUsuarios::CodigoExistente(const QString& codigo)
{
    Query q(&banco());
    q.SetSQL(QStringLiteral("SELECT * FROM USUARIOS WHERE UPPER(CODIGO) = :PARAM1"));
    q.ParamByName(QStringLiteral("PARAM1"), codigo.toUpper());
    q.Open();
    const bool existe = !q.IsEmpty();
    q.Close();
    if (existe)
        dialogos().mostra(QStringLiteral("Usuário já existente!"));
    return existe;
}

// Offers the code as a first name while a record is being edited or added; a name already typed is
// kept.
void CadastroUsuarios::NomeAoEntrar(const QString& codigo)
{
    if (tbUsu.State() != dsBrowse && tbUsu["Nome"].AsString().isEmpty())
        tbUsu["Nome"].SetAsString(codigo);
}

bool CadastroUsuarios::Alterar()
{
    if (!TemPermissaoAtual(QStringLiteral("EditarUsu")))
        return false;
    // The lock is asked for last, so a missing right or an empty table never leaves a record
    // locked.
    if (tbUsu.IsEmpty() || !TravaRegistro(tbUsu))
        return false;
    modo = QStringLiteral("A");
    return true;
}

bool CadastroUsuarios::ConfirmacaoConfere(const QString& senha, const QString& confirmacao)
{
    // Case is ignored: "Abc" confirms "aBC". Two empty texts also match, which lets an edit that
    // leaves the password alone go through.
    if (senha.toUpper() == confirmacao.toUpper())
        return true;
    dialogos().mostra(QStringLiteral("Confirmação diferente da senha!"));
    return false;
}

// Checks run in a fixed order and the first failure is returned, so the caller can tell which
// field to go back to. The code and the password hash are set in the record only after all the
// checks pass.
CadastroUsuarios::Falha CadastroUsuarios::Gravar(const QString& textoCodigo, const QString& senha,
                                                 const QString& confirmacao)
{
    const QString codigo = CodigoSemBrancos(textoCodigo).toUpper();
    if (codigo.isEmpty()) {
        dialogos().erro(QStringLiteral("Favor informar o CODIGO..."));
        return Falha::Codigo;
    }
    if (tbUsu["Nome"].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Favor informar o NOME..."));
        return Falha::Nome;
    }
    // A user without a password would let anyone identify as him.
    if (modo == QLatin1String("I") && senha.isEmpty()) {
        dialogos().erro(QStringLiteral("Favor informar a SENHA..."));
        return Falha::Senha;
    }
    if (!ConfirmacaoConfere(senha, confirmacao))
        return Falha::Confirmacao;

    tbUsu["Codigo"].SetAsString(codigo);
    // On an edit, a blank password means no change and the stored hash stays.
    if (modo == QLatin1String("I") || !senha.isEmpty())
        tbUsu["Senha"].SetAsString(HashSenha(senha, FormaSenha::Usuario));
    // `modo` is kept when the save fails, so a second try still follows the same rules for adding
    // or editing.
    if (!GravaRegistro(tbUsu))
        return Falha::Gravacao;
    modo.clear();

    const Contexto& c = contexto();
    // The user is already saved here. An error in the groups or the copies is shown, but the
    // result is still Nenhuma.
    try {
        if (c.LoginExterno
            && LeParametroBooleano(bancoEmpresa(), QString::number(c.FilialAtual), QStringLiteral("GruposIgualUsuario")))
            gruposDoUsuario(codigo, tbUsu["Nome"].AsString());
        if (copiaUsuariosParaLojas(c.FatModNf))
            CopiaUsuarioParaLojas(banco(), codigo);
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
    }
    return Falha::Nenhuma;
}

// Gives the user a group of his own, whose code is the user's code, and makes him a member of it
// in the current branch. Rows that exist are left as they are, so saving again adds nothing and a
// changed name does not reach the group's description.
void CadastroUsuarios::gruposDoUsuario(const QString& codigo, const QString& nome)
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("GruposUsuarios"));
    b.garanteTabela(QStringLiteral("GruposPorUsuario"));
    if (!b.escalar(QStringLiteral("SELECT 1 FROM GruposUsuarios WHERE CodigoGrupo = ?"), {codigo}).isValid())
        b.executa(QStringLiteral("INSERT INTO GruposUsuarios (CodigoGrupo, DescGrupo, Ativo) VALUES (?, ?, 'S')"),
                  {codigo, nome.left(40)});
    const int filial = contexto().FilialAtual;
    if (!b.escalar(QStringLiteral("SELECT 1 FROM GruposPorUsuario WHERE CodFilGrupo = ? AND CodGrupo = ? "
                                  "AND CodUsuario = ?"),
                   {filial, codigo, codigo})
             .isValid())
        b.executa(QStringLiteral("INSERT INTO GruposPorUsuario (CodFilGrupo, CodGrupo, CodUsuario) VALUES (?, ?, ?)"),
                  {filial, codigo, codigo});
}

// `modo` is cleared even when nothing was being edited, so no old mode reaches the next Gravar.
void CadastroUsuarios::Cancelar()
{
    if (tbUsu.State() == dsEdit || tbUsu.State() == dsInsert)
        tbUsu.Cancel();
    modo.clear();
}

bool CadastroUsuarios::Excluir()
{
    if (!TemPermissaoAtual(QStringLiteral("ExcluirUsu")))
        return false;
    if (tbUsu.IsEmpty())
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma exclusão deste usuário ?")) != Botao::Sim)
        return false;
    // Read before the deletion, because afterwards tbUsu no longer stands on this user.
    const QString codigo = tbUsu["Codigo"].AsString();
    const Contexto& c = contexto();
    try {
        // Done outside the transaction below. If it throws, the catch ends the operation with the
        // local user still in place.
        if (copiaUsuariosParaLojas(c.FatModNf))
            ExcluiUsuarioDasLojas(codigo);
        Banco& b = banco();
        const bool grupos =
            LeParametroBooleano(bancoEmpresa(), QString::number(c.FilialAtual), QStringLiteral("GruposIgualUsuario"));
        // The tables are made sure of before the transaction opens, so the deletions inside it
        // find them even where they were never used.
        if (grupos)
            for (const char* tabela : {"GruposUsuarios", "GruposPorUsuario", "UsuariosPorEmpresa"})
                b.garanteTabela(QString::fromLatin1(tabela));
        // The user's own group goes with him, or neither does.
        Transacao t(b);
        if (grupos) {
            b.executa(QStringLiteral("DELETE FROM GruposUsuarios WHERE CodigoGrupo = ?"), {codigo});
            b.executa(QStringLiteral("DELETE FROM GruposPorUsuario WHERE CodFilGrupo = ? AND CodGrupo = ? "
                                     "AND CodUsuario = ?"),
                      {c.FilialAtual, codigo, codigo});
            b.executa(QStringLiteral("DELETE FROM UsuariosPorEmpresa WHERE usuario = ?"), {codigo});
        }
        tbUsu.Delete();
        // Must stay the last step: an exception in any deletion above skips it, and the local
        // deletions are undone together.
        t.confirma();
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        return false;
    }
    return true;
}

} // namespace krav
