/*
 * Drives two product tabs that share one pattern. The base class ties a detail table to the
 * product row, and its state flags decide which actions may run. Including a row posts its key
 * first and then reopens the same row for editing; OK posts the remaining fields and Cancel drops
 * them. The tabs add their own steps around this: passwords for fiscal regions, and a code lookup
 * with a copy to the stores for sizes. Actions return false when they were refused, abandoned or
 * failed.
 */
#include "products/regioes_tamanhos.h"
#include "products/texto_utf8.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "products/replicacao_produto.h"
#include "products/tabelas_produtos.h"
#include "services/senhas.h"
#include "ui/campo_dados.h"

namespace krav {

namespace {
using produtos::S;

// Each pair is the stored value and then the text shown, the reverse of the order in which
// OpcaoFixa is filled. The texts go through S because they carry accents.
std::vector<OpcaoFixa> opcoes(std::initializer_list<std::pair<const char*, const char*>> lista)
{
    std::vector<OpcaoFixa> r;
    for (const auto& [valor, texto] : lista)
        r.push_back({S(texto), QString::fromLatin1(valor)});
    return r;
}
} // namespace

const std::vector<OpcaoFixa>& opcoesModBc()
{
    // Built on the first call and kept, so the returned reference stays valid for callers that
    // hold it.
    static const auto o = opcoes({{"0", "0 - Margem Valor Agregado (%)"},
                                  {"1", "1 - Pauta (Valor)"},
                                  {"2", "2 - Preço Tabelado Max. (Valor)"},
                                  {"3", "3 - Valor da Operação"}});
    return o;
}

const std::vector<OpcaoFixa>& opcoesModBcST()
{
    // These codes do not match those of opcoesModBc: the added value margin is 4 here and 0 there,
    // so the two lists cannot be exchanged.
    static const auto o = opcoes({{"0", "0 - Preço Tabelado ou Máximo Sugerido"},
                                  {"1", "1 - Lista Negativa (Valor)"},
                                  {"2", "2 - Lista Positiva (Valor)"},
                                  {"3", "3 - Lista Neutra (Valor)"},
                                  {"4", "4 - Margem Valor Agregado (%)"},
                                  {"5", "5 - Pauta (Valor)"}});
    return o;
}

const std::vector<OpcaoFixa>& opcoesCstIcms()
{
    // The values are two-character texts; the leading zero of "00" is part of what is stored.
    static const auto o = opcoes({{"00", "00 Trib Integral"},
                                  {"10", "10 Trib c/ cob. ICMS p/ ST"},
                                  {"20", "20 Com redução de base de cálculo"},
                                  {"30", "30 Isenta ou não tributada e c/ cob. ICMS ST"},
                                  {"40", "40 Isenta"},
                                  {"41", "41 Não tributada"},
                                  {"50", "50 Suspensão"},
                                  {"51", "51 Diferimento"},
                                  {"60", "60 ICMS cob. anteriormente p/ ST"},
                                  {"70", "70 C/ red. base de cálc. e cob. ICMS ST"},
                                  {"90", "90 Outras"}});
    return o;
}

const std::vector<OpcaoFixa>& opcoesBaseIsentaOutras()
{
    static const auto o = opcoes({{"I", "I - Isenta"}, {"O", "O - Outras"}});
    return o;
}

// ---- both tabs ------------------------------------------------------------------

AbaDetalheProduto::AbaDetalheProduto(const QString& tabela, DataSet& produto, Banco* banco)
    : Linhas((registraTabelasProdutos(), tabela), banco), produto_(produto)
{
    Linhas.Name = tabela;
    // Linhas follows the product's current row and shows just the details with the same Filial and
    // Cod_Reduz. The tables were registered in the initializer above, before Linhas was built.
    Linhas.SetMasterSource(&produto_, QStringLiteral("Filial;Cod_Reduz"));
}

// The flag changes before atualiza calls aoMudar, so a listener that asks editando() already gets
// the new state.
void AbaDetalheProduto::mudaEdicao(bool editando)
{
    editando_ = editando;
    atualiza();
}

// Appends a row with the product's two key fields and the given one, lets preenche set further
// fields, and posts at once. A duplicate therefore shows up before the user fills in the panel. On
// either error the pending row is cancelled before the message, leaving the table out of insert
// state.
bool AbaDetalheProduto::incluiChave(const QString& campo, const QVariant& valor, const QString& mensagemExiste,
                                     const std::function<void(DataSet&)>& preenche)
{
    try {
        if (!Linhas.Active())
            Linhas.Open();
        Linhas.Append();
        Linhas[QStringLiteral("Filial")].SetValue(produto_[QStringLiteral("Filial")].Value());
        Linhas[QStringLiteral("Cod_Reduz")].SetValue(produto_[QStringLiteral("Cod_Reduz")].Value());
        Linhas[campo].SetValue(valor);
        if (preenche)
            preenche(Linhas);
        Linhas.Post();
    } catch (const ErroChaveDuplicada&) {
        Linhas.Cancel();
        dialogos().informa(mensagemExiste);
        return false;
    } catch (const ErroBanco& e) {
        Linhas.Cancel();
        dialogos().erro(e.mensagem());
        return false;
    }
    return true;
}

// Needs a current row to work on. The tab enters editing only after Edit succeeded, so a failure
// leaves the buttons usable.
bool AbaDetalheProduto::altera()
{
    if (!botoesHabilitados() || !Linhas.Active() || Linhas.IsEmpty())
        return false;
    if (!executaComAviso([&] { Linhas.Edit(); }))
        return false;
    mudaEdicao(true);
    return true;
}

// Conditions are tested before the question, so the user is not asked about a row that cannot be
// deleted. The editing state is not involved.
bool AbaDetalheProduto::exclui(const QString& pergunta)
{
    if (!botoesHabilitados() || !Linhas.Active() || Linhas.IsEmpty())
        return false;
    if (dialogos().confirma(pergunta) != Botao::Sim)
        return false;
    return executaComAviso([&] { Linhas.Delete(); });
}

// After an inclusion this undoes only the later edits: incluiChave has already posted the row,
// which stays in the table. The tab returns to browsing even when no edit was pending.
void AbaDetalheProduto::cancela()
{
    if (Linhas.State() == dsEdit || Linhas.State() == dsInsert)
        executaComAviso([&] { Linhas.Cancel(); });
    mudaEdicao(false);
}

// ---- fiscal regions -------------------------------------------------------------

RegioesFiscaisProduto::RegioesFiscaisProduto(DataSet& produto, Banco* banco)
    : AbaDetalheProduto(QStringLiteral("Aliqbase"), produto, banco)
{
    // A replaceable function, so the password check can be exchanged without changing the click
    // methods.
    autorizaSenha = [](int codigo) { return AutorizaSenhaFuncao(codigo); };
}

void RegioesFiscaisProduto::TabSheet6Show(bool consultando, bool somenteLeitura)
{
    // The buttons are set from what is known so far before the password is asked, so they are
    // already off while the user answers. A granted password is remembered in senha165_ and not
    // asked for again by this object; after a refusal the next showing asks again.
    bloqueado_ = consultando || somenteLeitura;
    liberado_ = senha165_;
    atualiza();
    if (bloqueado_ || senha165_)
        return;
    if (autorizaSenha(165)) {
        senha165_ = true;
        liberado_ = true;
        atualiza();
    }
}

bool RegioesFiscaisProduto::AliqBaseBotaoIncluirClick()
{
    if (!botoesHabilitados())
        return false;
    const std::optional<QString> r = dialogos().entrada(QStringLiteral("Incluir Nova"), QStringLiteral("Regiao Fiscal"), QString(), false);
    if (!r)
        return false;
    // The region code is exactly one character; an empty or longer entry is refused before a row
    // is appended.
    if (r->size() != 1) {
        dialogos().erro(S("Codigo de Região Fiscal Invalida"));
        return false;
    }
    // The new row starts with "O", one of the two values of opcoesBaseIsentaOutras.
    if (!incluiChave(QStringLiteral("REGIAOFISC"), *r, QStringLiteral("Regiao fiscal ja existe"),
                     [](DataSet& d) { d[QStringLiteral("Base_IsentaOutras")].SetAsString(QStringLiteral("O")); }))
        return false;
    // incluiChave left the row posted, so it must be put back in edit for the panel to change it.
    if (!executaComAviso([&] { Linhas.Edit(); }))
        return false;
    mudaEdicao(true);
    return true;
}

bool RegioesFiscaisProduto::AliqBaseBotaoAlterarClick() { return altera(); }

bool RegioesFiscaisProduto::AliqBaseBotaoOKClick()
{
    if (!editando_)
        return false;
    // Asked before the post: a refusal keeps the typed values and the tab in editing.
    if (!autorizaSenha(58))
        return false;
    if (!executaComAviso([&] { Linhas.Post(); }))
        return false;
    mudaEdicao(false);
    return true;
}

bool RegioesFiscaisProduto::AliqBaseBotaoExcluirClick() { return exclui(S("Confirma eliminação desta regiao fiscal ?")); }

bool RegioesFiscaisProduto::Button10Click()
{
    if (!editando_)
        return false;
    if (dialogos().confirma(S("Tem certeza que deseja deixar o carimbo desta região fiscal em branco ?")) != Botao::Sim)
        return false;
    // Changes only the row being edited; OK stores it and Cancel brings the stamp back.
    Linhas[QStringLiteral("COD_CARIMB")].SetValue(QVariant());
    return true;
}

// ---- sizes ----------------------------------------------------------------------

TamanhosProduto::TamanhosProduto(DataSet& produto, Banco* banco) : AbaDetalheProduto(QStringLiteral("Tamanho"), produto, banco)
{
    // FatModNf is read when a code is copied, not when the tab is created.
    replicaCodigo = [](Banco& b, int codigo) { ReplicaTamanhoLojas(b, codigo, contexto().FatModNf); };
}

bool TamanhosProduto::TamanhoBotaoIncluirClick()
{
    if (!botoesHabilitados())
        return false;
    const std::optional<QString> r = dialogos().entrada(QStringLiteral("Incluir Novo"), QStringLiteral("Tamanho"), QStringLiteral("    "), false);
    if (!r)
        return false;
    // A blank label is refused before anything is written.
    if (r->size() > 4 || r->trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Tamanho Invalido"));
        return false;
    }
    if (!incluiChave(QStringLiteral("Tamanho"), r->trimmed(), QStringLiteral("Tamanho ja existe")))
        return false;
    if (!executaComAviso([&] { Linhas.Edit(); }))
        return false;
    mudaEdicao(true);
    return true;
}

bool TamanhosProduto::TamanhoBotaoExcluirClick() { return exclui(S("Confirma eliminação deste tamanho ?")); }

int codigoDoTamanho(Banco& b, const QString& rotulo, bool* novo)
{
    registraTabelasProdutos();
    b.garanteTabela(QStringLiteral("Tamanhos"));
    if (novo)
        *novo = false;
    // A label that already has a code keeps it, and novo stays false.
    const QVariant existente = b.escalar(QStringLiteral("SELECT Codigo FROM Tamanhos WHERE Tamanho = ? LIMIT 1"), {rotulo});
    if (existente.isValid() && !existente.isNull())
        return existente.toInt();
    // With codes 1, 2 and 4 taken, 1 exists and 2 is the lowest code without a successor, so the
    // query gives 3. With 1 to 3 taken it gives 4. Each new attempt runs the query again, because
    // another station may have changed the table.
    for (;;) {
        // The lowest gap: 1 when free, else the first code whose successor is free.
        const int livre = b.escalar(QStringLiteral("SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM Tamanhos WHERE Codigo = 1) THEN 1 "
                                                   "ELSE (SELECT MIN(t.Codigo) + 1 FROM Tamanhos t WHERE t.Codigo >= 1 AND NOT EXISTS "
                                                   "(SELECT 1 FROM Tamanhos u WHERE u.Codigo = t.Codigo + 1)) END"))
                              .toInt();
        // Reached when 1 to 999 are all taken; 0 is never handed out as a code, so callers can use
        // it to mean none.
        if (livre >= 1000) {
            dialogos().avisa(S("Não há mais código disponível para tamanho. Contate imediatamente a Tirvel Informática!"));
            return 0;
        }
        try {
            b.executa(QStringLiteral("INSERT INTO Tamanhos (Codigo, Tamanho, Descricao) VALUES (?, ?, ?)"), {livre, rotulo, rotulo});
        } catch (const ErroChaveDuplicada&) {
            continue; // another station took it: the next free one
        }
        // Set only after the insert succeeded, so a caller never takes an existing label for a new
        // one.
        if (novo)
            *novo = true;
        return livre;
    }
}

// The size row is posted first, and its label is then read back from the row to find or create the
// code. If that lookup fails or no code is left, novo stays false and nothing goes to the stores,
// but the posted size remains and editing ends.
bool TamanhosProduto::TamanhoBotaoOKClick()
{
    if (!editando_)
        return false;
    if (!executaComAviso([&] { Linhas.Post(); }))
        return false;
    Banco& b = Linhas.banco();
    bool novo = false;
    int codigo = 0;
    executaComAviso([&] { codigo = codigoDoTamanho(b, Linhas[QStringLiteral("Tamanho")].AsString(), &novo); });
    if (novo && codigo > 0 && replicaCodigo)
        replicaCodigo(b, codigo);
    mudaEdicao(false);
    return true;
}

} // namespace krav
