/*
 * Registers the operation codes and turns the text typed for each into the hash kept in CONTEUDO.
 * `configSenhas` declares the two password edits without a field, so their text stays in the
 * buffer until `SenhaLogica::validaGravacao` compares them and writes the hash, clears the field
 * or leaves it alone. The form adds a list of known codes for reading and shows the edit panel
 * only during an edit.
 */
#include "registries/TfoCadSenha.h"

#include "core/dialogos.h"
#include "data/modulos/dm_filial.h"
#include "services/hash_senha.h"
#include "services/senhas.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace krav {

namespace {

// `configSenhas` gives the password controls these names and `validaGravacao` asks for their
// values by the same ones, so both sides must go on using the constants.
const QString kSenha = QStringLiteral("EdSenha");
const QString kConfirmacao = QStringLiteral("EdConfirmacao");
const QString kInfUsuario = QStringLiteral("CheckInfUsuario");

// The part of the audit text that describes the row. It begins with the bare code because the
// three openings in `configSenhas` already end in "Codigo:"; for example "0041|Descrição:Altera
// Clientes|Inf. Usuario:S". Neither the password nor its hash is included.
QString partesSenha(CadastroLogica& l)
{
    auto t = [&](const char* campo) { return l.Tabela[QString::fromLatin1(campo)].DisplayText(); };
    return t("CODIGO") + QStringLiteral("|Descrição:") + t("DESCRICAO") + QStringLiteral("|Inf. Usuario:") + t("Inf_Usuario");
}

} // namespace

// Built on the first call and kept until the program ends, so the reference returned stays valid.
// The entries are not sorted (0018 comes after 0103) and 0155 stands twice, so a lookup by code
// could assume neither order nor uniqueness.
const QStringList& SenhasDisponiveis()
{
    // Kept as the operators know it, repeated code and typos included.
    static const QStringList lista = {
        "0000 - Acesso ao Cad de Senhas", "0009 - Alterar Cad Empresa", "0010 - Exclusão Nf Estoque",
        "0013 - Manut de Duplicatas", "0014 - Cadastro de Clientes", "0023 - Cadastro de Produtos",
        "0024 - Cadastro de Níveis", "0029 - Reajuste de Preço", "0041 - Altera Clientes",
        "0042 - Grava Mov Escrita Fiscal", "0043 - Exclui Mov Escrita Fiscal", "0045 - Altera Nat de Operação",
        "0046 - Exclui Nat de Operação", "0047 - Altera Historico de Apuração", "0048 - Exclui Histórico de Apuração",
        "0049 - Alteração de Estados", "0050 - Exclusão de Estados", "0051 - Altera Filial",
        "0052 - Altera Mov Apuração", "0053 - Exclui Mov Apuração", "0054 - Altera Mov Transf Icms",
        "0058 - Altera Cad Produto", "0061 - Grava Saída de Estoque", "0064 - Exclui Plano de Contas Contabil",
        "0065 - Altera Plano de Contas Contabil", "0066 - Grava Mov Contabil", "0067 - Exclui Lote Contabil",
        "0068 - Exclui Item Contabil", "0069 - Exclui Duplicata", "0070 - Grava Duplicata",
        "0071 - Alteração Pedidos", "0072 - Exclusão Pedidos", "0073 - Emissão Manual Red Z",
        "0074 - Alteração Compras", "0076 - Exclui Nf Faturamento", "0077 - Altera Nf Faturamento",
        "0078 - Altera Preço Unit Pedidos", "0079 - Inclui Produto Pedido S/ Saldo", "0080 - Altera Valor Moeda",
        "0093 - Baixa Duplicatas a Receber", "0094 - Baixa Duplicatas a Pagar", "0098 - Apaga Pedidos Atendidos",
        "0099 - Apaga Compras Atendidas", "0100 - Altera Desc Produto", "0103 - Altera Vendedor no Pedido",
        "0018 - Vende Cliente Conceito Insat", "0112 - Exclui Cliente", "0119 - Exclusão de Formulas",
        "0120 - Saída Acerto Estoque", "0121 - Exclui Reg SPC", "0122 - Desconto Nf Simples",
        "0126 - Exclusão Baixa Duplicatas", "0127 - Faturamento S/ Saldo", "0128 - Altera Class Fiscal Produto",
        "0131 - Altera Cad Fornecedor", "0133 - Ped Cliente Credito Problema", "0134 - Fat Ped Cli Credito Problema",
        "0136 - Alt Credito Cliente", "0138 - Libera Venda Conceito Vencido", "0139 - Libera Limite Credito Pedido",
        "0140 - Parametros", "0142 - Altera Preço Cliente", "0146 - Exclui Vale", "0147 - Altera Preço Cliente",
        "0155 - Altera OS Encerrada", "0153 - Exclui Orçamento e OS", "0155 - Gera Talões Produção",
        "0156 - Baixa Retorno Bancario", "0158 - Baixa FOB S/ Saldo", "0160 - Fat Cliente S/ Saldo",
        "0161 - Fat Cleinte Atraso", "0162 - Exclui Orçamento", "0163 - Zera Limite Credito",
        "0167 - Desconto Maior que 15 %", "0168 - Acesso Dados Credito Cliente", "0169 - Fat Cli Comprou + 6 Meses",
        "0170 - Encerra Serviço de Item Os", "0171 - Exibe Produtos Inativos", "0172 - Altera Config Cliente",
        "0175 - Altera Escrita > Contabil", "0176 - Exclui Volumes", "0177 - Exclui Tipos de Documentos",
        "0178 - Alteração de Preços", "0179 - Apaga Lanc Contabil", "0181 - Altera Custo Item Ficha Tec",
        "0182 - Inclui Duplicatas", "0185 - Baixa Estoque pela OS", "0186 - Altera Ficha Tec",
        "0187 - Cancelamento Total Pedido", "0188 - Aviso Retirada SPC", "0190 - Exclui Serv Por Cliente",
        "0191 - Ativa/Desat Serviço P/ Cliente", "0192 - Altera Pedido", "0193 - Regrava Duplicata Fat",
        "0195 - Altera Vendedor OS", "0196 - Altera Precos/Margem Prod/Nf", "0198 - Movimento de Vales",
        "0200 - Exclui Contato Telemarketing", "0203 - Exclui Movimento Frota",
        "0204 - Rel fechamento caixa meses anteriores", "0205 - Atualização e Utilitarios Pedido",
        "0206 - Altera Hist Nf Estoque", "0207 - Acesso Nf Mov Completo", "0208 - Vende Item Materia Prima",
        "0209 - Altera Parametro Historico", "0210 - Exclui Item do Pedido",
        "0211 - Altera Nota Fiscal Com Duplicata Ja Baixada", "0212 - Altera Pedido já Atendido (Faturado)",
        "0213 - Excluir nf de mão de obra", "0214 - Libera Venda p/ cliente com conceito bloqueado",
        "0215 - Alterar Conceito de Cliente", "0216 - Acesso ao cadastro manual de vencimentos ",
        "0217 - Gravar Preço por Cliente c/ Margem < 15%", "0218 - Item Pedido c/ Preço Menor que Preço por Cliente",
        "0219 - Regrava Dupl. em nf de estoque em alteração, no caso de não ter alterado valor da nota fiscal",
        "0220 - Regrava Dupl. em nf de escrita em alteração, no caso de não ter alterado valor da nota fiscal",
        "0221 - Reimpressão relatório pedidos por transportador",
    };
    return lista;
}

ConfigCadastro configSenhas()
{
    registraTabelasFilial();
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoCadSenha");
    c.nomeForm = QStringLiteral("foCadSenha");
    c.titulo = QStringLiteral("Tirvel - Cadastro de Senhas");
    c.tabela = QStringLiteral("Acesso");
    c.campoFilial = QStringLiteral("FILIAL");
    // The list spans the branches, which is why FILIAL takes the first grid column: the same code
    // can then be told apart by its branch.
    c.listaTodasFiliais = true;
    c.campoCodigo = QStringLiteral("CODIGO");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.mensagemExiste = QStringLiteral("Senha já cadastrada");
    c.direitoIncluir = QStringLiteral("IncSenha");
    c.direitoAlterar = QStringLiteral("EditarSenha");
    c.direitoExcluir = QStringLiteral("ExcluirSenha");
    c.perguntaExcluir = QStringLiteral("Confirma eliminação deste codigo ?");
    c.janelaAuditoria = QStringLiteral("foCadSenha");
    // The same description serves inclusion, alteration and exclusion; the second argument is not
    // used.
    c.textoAuditoria = textosAuditoria(QStringLiteral("Inclusão de senha |Codigo:"), QStringLiteral("Edição de senha |Codigo:"),
                                       QStringLiteral("Exclusao de senha |Codigo:"),
                                       [](CadastroLogica& l, const QString&) { return partesSenha(l); });
    c.areaAjuda = QStringLiteral("Cadastros");
    c.enterProximoControle = true;

    // The grid follows the position numbers, not the order of insertion: DESCRICAO takes position
    // 2 further down, between CODIGO and Inf_Usuario. Inf_Usuario is added twice, here as a column
    // and below as the check box that edits it.
    c.campos.push_back(colunaGrade(QStringLiteral("FILIAL"), 0, QStringLiteral("Filial")));
    c.campos.push_back(colunaGrade(QStringLiteral("CODIGO"), 1, QStringLiteral("Codigo")));
    c.campos.push_back(colunaGrade(QStringLiteral("Inf_Usuario"), 3, QStringLiteral("Inf Usuario")));
    // Returns a pointer to the item just appended. A later append may move the items, so each
    // pointer must be finished with before the next call: `descricao` is not touched again once
    // the confirmation has been added.
    auto campo = [&](const QString& nome, const QString& controle, const char* rotulo) {
        CampoCadastro e;
        e.campo = nome;
        e.controle = controle;
        e.rotulo = QString::fromUtf8(rotulo);
        e.buffer = true;
        c.campos.push_back(e);
        return &c.campos.back();
    };
    // The empty field name leaves the control without a column in the row, so the typed text can
    // be reached only through `valor`, under the control's name. The confirmation below works the
    // same way.
    campo(QString(), kSenha, "Senha")->oculto = true;
    CampoCadastro* descricao = campo(QStringLiteral("DESCRICAO"), QStringLiteral("EdDescricao"), "Descrição");
    descricao->tamanho = 30;
    descricao->posicaoGrade = 2;
    campo(QString(), kConfirmacao, "Confirmação")->oculto = true;
    CampoCadastro* usuario = campo(QStringLiteral("Inf_Usuario"), kInfUsuario, "Informar Usuário");
    usuario->tipo = TipoControle::Check;
    // The row holds "S" or "N" and not a boolean, and the audit text shows it as stored.
    usuario->marcado = QStringLiteral("S");
    usuario->desmarcado = QStringLiteral("N");
    return c;
}

SenhaLogica::SenhaLogica(Banco* banco) : CadastroLogica(configSenhas(), banco) {}

// Decides what happens to CONTEUDO. Different texts give a warning and false, with the field
// untouched. Equal texts have three outcomes: "abc" twice stores its hash; three blanks twice
// clear the field; both empty keep the present hash when altering, but clear the field in any
// other mode.
bool SenhaLogica::validaGravacao()
{
    const QString senha = valor(kSenha).toString();
    const QString confirmacao = valor(kConfirmacao).toString();
    // The comparison is exact, blanks and case included: "abc" does not match "abc " or "ABC". It
    // comes before the field is touched, so a mismatch changes nothing in the row.
    if (senha != confirmacao) {
        dialogos().erro(QStringLiteral("Senha inválida!"));
        return false;
    }
    Field& conteudo = Tabela[QStringLiteral("CONTEUDO")];
    // An alter that leaves both edits empty keeps the password; blanks
    // alone free the code, as an empty password does.
    const bool mantem = Modo == QLatin1String("A") && senha.isEmpty() && confirmacao.isEmpty();
    if (!mantem) {
        // Trimming serves only to recognise a text made of blanks. The hash takes the text as
        // typed, so " 12 " and "12" are different passwords.
        if (senha.trimmed().isEmpty())
            conteudo.Clear();
        else
            conteudo.SetAsString(HashSenha(senha, FormaSenha::Operacao));
    }
    return true;
}

TfoCadSenha::TfoCadSenha(QWidget* parent) : FormCadastro(std::make_unique<SenhaLogica>(), parent)
{
    // Kept as the second choice: if the form's own layout is not vertical, the list goes inside
    // the edit panel, and is then hidden and shown along with it.
    auto* caixa = qobject_cast<QBoxLayout*>(PainelEdicao->layout());
    auto* rotulo = new QLabel(QStringLiteral("Senhas disponíveis :"), this);
    ListaSenhas = new QListWidget(this);
    ListaSenhas->setObjectName(QStringLiteral("ListaSenhas"));
    ListaSenhas->addItems(SenhasDisponiveis());
    if (auto* raiz = qobject_cast<QVBoxLayout*>(layout())) {
        // Inserting at `count() - 1` puts each widget just before the layout's last item, which
        // stays last. With three items the label goes to index 2 and the list to index 3, so the
        // label remains above the list.
        raiz->insertWidget(raiz->count() - 1, rotulo);
        raiz->insertWidget(raiz->count() - 1, ListaSenhas);
    } else if (caixa) {
        caixa->addWidget(rotulo);
        caixa->addWidget(ListaSenhas);
    }
    // Sets the starting state, with the panel hidden. It has to be called here, since during the
    // base constructor this class's version cannot yet be reached.
    estadoMudou(false);
}

void TfoCadSenha::estadoMudou(bool editando) { PainelEdicao->setVisible(editando); }

} // namespace krav
