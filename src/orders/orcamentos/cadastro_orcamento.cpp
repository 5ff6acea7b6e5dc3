/*
 * Holds the rules of the quote registry and draws the graphic quote. configOrcamento() describes
 * the screen as data plus a set of hooks, and the hooks lead back into OrcamentoLogica for pricing
 * and for what follows a save. After a save, some installations get a PDF that is written and
 * opened, while the others pass the quote to the print screen through a callback. The PDF path
 * reads the stored quote, lays it out as bands and writes it through a temporary file. The logic
 * remembers the PDFs it wrote after saves and deletes them when it closes.
 */
#include "orders/orcamentos/cadastro_orcamento.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "orders/orcamentos/impressao_orcamento.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "ui/campo_dados.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QSqlQuery>
#include <QUrl>

namespace krav {

namespace {

// The hooks receive the base type. The cast is valid only while this configuration is used by an
// OrcamentoLogica, as its constructor does.
OrcamentoLogica& orcamento(CabecalhoItensLogica& l) { return static_cast<OrcamentoLogica&>(l); }

} // namespace

ConfigCabecalhoItens configOrcamento()
{
    // The installation is read once and captured by value in the hooks, so a screen keeps the same
    // rules for as long as it lives.
    const int inst = contexto().FatModNf;
    ConfigCabecalhoItens c;
    ConfigCadastro& h = c.cabecalho;
    h.classe = QStringLiteral("TFoCadOrcamento");
    h.nomeForm = QStringLiteral("FoCadOrcamento");
    h.titulo = QStringLiteral("Cadastro de Orçamentos");
    cabecalhoOrcam(h);
    h.rotuloOrdem = QStringLiteral("Ordem Pesquisa");
    h.senhaExcluir = 162;
    h.paginas = {{QStringLiteral("Orçamento"), {}}};
    auto& cs = h.campos;
    // Swaps two grid columns: when true the note takes position 3 and the telephone 4, otherwise
    // the telephone takes 3 and the note 4. Both fields must use the same flag or two columns
    // would claim one position.
    const bool obsAntes = instalacoes::observacaoAntesDoFone(inst);
    {
        auto& e = acrescentaCampo(cs, "Num_Orcam", "EdNumero", "Número");
        e.somenteLeitura = true;
        e.formato = QStringLiteral("0000000");
        e.tituloGrade = QStringLiteral("Nº Orçam.");
        e.posicaoGrade = 0;
    }
    {
        auto& e = acrescentaCampo(cs, "Data_Cad", "EdData", "Data");
        e.tipo = TipoControle::Data;
        e.posicaoGrade = 1;
    }
    {
        auto& e = acrescentaCampo(cs, "Nome_Solic", "EdSolicitante", "Solicitante");
        e.tituloGrade = QStringLiteral("Nome Solicitante");
        e.posicaoGrade = 2;
    }
    {
        // The requester's drop-down: the registered clients (the suppliers
        // for the installations that quote to them) by name; a choice
        // copies the name and telephone.
        auto& e = acrescentaCampo(cs, "Cod_Clifor", "DBLookupComboBox1", "");
        e.tipo = TipoControle::ComboLookup;
        e.mesmaLinha = true;
        e.tabelaLookup = QStringLiteral("Clifor");
        e.chaveLookup = QStringLiteral("Cod_Clifor");
        e.descricaoLookup = QStringLiteral("NOME");
        e.ordemLookup = QStringLiteral("NOME;Cod_Clifor");
        e.chaveNaLista = true;
        e.larguraLista = 420;
        // Client and supplier codes share one table and are split at 950000: 949999 is a client,
        // 950000 a supplier. escolheCliente() tests the same limit, so the two must change
        // together.
        e.condicaoLookup = instalacoes::documentoDeFornecedor(inst) ? QStringLiteral("Cod_Clifor >= 950000")
                                                                     : QStringLiteral("Cod_Clifor < 950000");
        e.dica = instalacoes::documentoDeFornecedor(inst) ? QStringLiteral("Fornecedor cadastrado")
                                                          : QStringLiteral("Cliente cadastrado");
    }
    {
        auto& e = acrescentaCampo(cs, "Fone_Solic", "EdTelefone", "Telefone");
        e.tituloGrade = QStringLiteral("Fone Solicitante");
        e.posicaoGrade = obsAntes ? 4 : 3;
    }
    acrescentaCampo(cs, "Data_Ent", "EdEntrega", "Entrega").tipo = TipoControle::Data;
    {
        auto& e = acrescentaCampo(cs, "Vct_Codigo", "CbCondPgto", "Cond.Pgto.");
        e.tipo = TipoControle::ComboLookup;
        e.tabelaLookup = QStringLiteral("Vencto");
        e.chaveLookup = QStringLiteral("Vct_Codigo");
        e.descricaoLookup = QStringLiteral("Descricao");
    }
    acrescentaCampo(cs, "Data_Val", "EdValidade", "Validade").tipo = TipoControle::Data;
    acrescentaCampo(cs, "Validade", "EdValidadeTexto", "ou").mesmaLinha = true;
    {
        auto& e = acrescentaCampo(cs, "Tr_Codigo", "CbTransp", "Transp.");
        e.tipo = TipoControle::ComboLookup;
        e.tabelaLookup = QStringLiteral("Transpor");
        e.chaveLookup = QStringLiteral("Tr_Codigo");
        e.descricaoLookup = QStringLiteral("TR_NOME");
    }
    {
        auto& e = acrescentaCampo(cs, "Cod_Vend", "CbVendedor", "Vendedor");
        e.tipo = TipoControle::ComboLookup;
        e.tabelaLookup = QStringLiteral("Vendedor");
        e.chaveLookup = QStringLiteral("Cod_Vende");
        e.descricaoLookup = QStringLiteral("NOME_VENDE");
    }
    acrescentaCampo(cs, "Nome_Contato", "EdContatoNome", "Nome").grupo = QStringLiteral(" Contato ");
    acrescentaCampo(cs, "Email_Contato", "EdContatoEmail", "E-mail").grupo = QStringLiteral(" Contato ");
    {
        auto& e = acrescentaCampo(cs, "Observacao", "EdObservacao", "Observacao");
        e.posicaoGrade = obsAntes ? 3 : 4;
    }
    {
        auto& e = acrescentaCampo(cs, "Observacao2", "MeOutras", "Outras Informações");
        e.tipo = TipoControle::Memo;
        e.buffer = true; // a memo is written by the save
    }

    // Runs before the item settings below, so that those assignments have the last word over
    // whatever it fills in.
    itensDeProdutos(c, QStringLiteral("Orcam_I"), QStringLiteral("Num_Orcam"), QStringLiteral("Preço"));
    c.formatosItens = {{QStringLiteral("Cod_Reduz"), QStringLiteral("0000000")},
                       {QStringLiteral("Quantidade"), QStringLiteral("###,###,##0.00")},
                       {QStringLiteral("Preco_Unit"), QStringLiteral("#,###,##0.00")}};
    c.filtroProdutos = QStringLiteral("SITUACAO = '1'");
    c.ordemProdutoInicial = 1;
    c.colunasProduto = {{QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")},
                        {QStringLiteral("NOME1"), QStringLiteral("Descrição")},
                        {QStringLiteral("UNID_PAD"), QStringLiteral("Unid.")},
                        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
                        {QStringLiteral("LISTA1"), QStringLiteral("Preço Unit.")}};

    // Seller 0 means that none was chosen, and validaCabecalho looks for exactly that value.
    c.novoCabecalho = [](CabecalhoItensLogica&, Table& t) {
        t[QStringLiteral("Data_Cad")].SetAsDate(QDate::currentDate());
        t[QStringLiteral("Cod_Vend")].SetAsInteger(0);
    };
    // This hook shows its own message and answers false. The item check further down shows nothing
    // and returns the message together with the field it concerns.
    c.validaCabecalho = [inst](CabecalhoItensLogica& l) {
        if (instalacoes::orcamentoExigeVendedor(inst) && l.Tabela[QStringLiteral("Cod_Vend")].AsInteger() == 0) {
            dialogos().erro(QStringLiteral("O Vendedor deve ser informado!"));
            return false;
        }
        return true;
    };
    // A new item starts with the list of the last inserted one: after an item saved with list "3",
    // the next begins with "3" and precificaItem() takes its price from LISTA3. Pricing by client
    // uses no list, so the field starts empty.
    c.novoItem = [](CabecalhoItensLogica& l, Table& i) {
        const QString lista = orcamento(l).preco == PrecoItemOrcamento::PorCliente ? QString() : orcamento(l).listaLembrada;
        i[QStringLiteral("Lista")].SetAsString(lista);
    };
    // The first failed test decides the message. A quantity of zero or less is refused everywhere,
    // while the price is tested only where the installation does not accept a zero price. An empty
    // result accepts the item.
    c.validaItem = [inst](CabecalhoItensLogica&, Table& i) -> RecusaItem {
        if (i[QStringLiteral("Quantidade")].AsFloat() <= 0)
            return {QStringLiteral("Campo com conteúdo inválido!"), QStringLiteral("Quantidade")};
        if (!instalacoes::orcamentoAceitaPrecoZero(inst) && i[QStringLiteral("Preco_Unit")].AsFloat() <= 0)
            return {QStringLiteral("Preço zerado!"), QStringLiteral("Preco_Unit")};
        return {};
    };
    c.preencheItem = [](CabecalhoItensLogica& l, Table& i, Table& p) { orcamento(l).precificaItem(i, p); };
    // Only an insertion updates the remembered list; altering an old item must not change what the
    // next new item starts with.
    c.aposGravarItem = [](CabecalhoItensLogica& l, Table& i, bool inclusao) {
        if (inclusao)
            orcamento(l).listaLembrada = i[QStringLiteral("Lista")].AsString();
    };
    // Runs after the save because both branches work from the quote's number, and the PDF is read
    // back from the database. The print callback is optional and is tested before the call.
    c.aposGravar = [inst](CabecalhoItensLogica& l) {
        if (instalacoes::orcamentoGrafico(inst)) {
            orcamento(l).gravaPdfSalvo();
            return;
        }
        if (orcamento(l).abreEmissao)
            orcamento(l).abreEmissao(contexto().FilialAtual, l.numero());
    };
    return c;
}

OrcamentoLogica::OrcamentoLogica(Banco* banco) : CabecalhoItensLogica(configOrcamento(), banco) {}

// Closing removes the PDFs written after saves, so those files last no longer than this object.
OrcamentoLogica::~OrcamentoLogica() { FormCloseOrcamento(); }

bool OrcamentoLogica::FormShow()
{
    // The tables must exist before the base class opens them. The short circuit skips the base
    // FormShow() when that first step fails.
    if (!executaComAviso([&] { garanteTabelasOrcamentos(Tabela.banco()); }) || !CabecalhoItensLogica::FormShow())
        return false;
    listaLembrada.clear();
    // The result is ignored on purpose: a failed count does not stop the screen from opening and
    // leaves temListas_ as it was.
    executaComAviso([&] {
        temListas_ = Tabela.banco()
                         .escalar(QStringLiteral("SELECT COUNT(*) FROM NomLista WHERE Filial = ?"), {contexto().FilialAtual})
                         .toInt()
                     > 0;
    });
    return true;
}

void OrcamentoLogica::FormCloseOrcamento()
{
    // Only the files this screen wrote, by their full paths: nothing
    // another screen or station keeps is touched.
    for (const QString& a : std::as_const(arquivos_))
        if (QFile::exists(a))
            QFile::remove(a);
    // The destructor calls this method too; with the list emptied, a second call finds nothing to
    // delete.
    arquivos_.clear();
}

// Copies the product's code and name into the item, then sets the price in one of two ways: from
// the product's own LISTA1 to LISTA6 columns, or from the price recorded for the header's client.
void OrcamentoLogica::precificaItem(Table& item, Table& produto)
{
    item[QStringLiteral("Cod_Reduz")].SetValue(produto[QStringLiteral("Cod_Reduz")].Value());
    item[QStringLiteral("Descr_Prod")].SetAsString(produto[QStringLiteral("NOME1")].AsString());
    if (preco == PrecoItemOrcamento::DeLista) {
        // With no price lists registered for the branch, the item keeps the price it already has.
        if (!temListas_)
            return;
        // Blank or non-numeric text converts to 0, which becomes list 1 and is written back to the
        // item. So "" takes LISTA1 and "3" takes LISTA3, while "9" matches no column and leaves
        // the price alone.
        int lista = item[QStringLiteral("Lista")].AsString().trimmed().toInt();
        if (lista == 0) {
            lista = 1;
            item[QStringLiteral("Lista")].SetAsString(QStringLiteral("1"));
        }
        if (lista >= 1 && lista <= 6)
            item[QStringLiteral("Preco_Unit")].SetAsFloat(produto[QStringLiteral("LISTA%1").arg(lista)].AsFloat());
        return;
    }
    // Cleared first so that a client without a recorded price does not keep the price of the
    // product chosen before. The zero is then refused by validaItem, unless the installation
    // accepts it.
    item[QStringLiteral("Preco_Unit")].SetAsFloat(0);
    // Rows tied to a formula are left out; a blank and a NULL formula both count as none. The
    // client comes from the header, so it must be chosen before the item is priced.
    QSqlQuery q = Tabela.banco().executa(
        QStringLiteral("SELECT PRECO FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? AND"
                       " (Formula = '' OR Formula IS NULL)"),
        {produto[QStringLiteral("Filial")].Value(), Tabela[QStringLiteral("Cod_Clifor")].AsInteger(),
         produto[QStringLiteral("Cod_Reduz")].Value()});
    // Only the first row counts; without a row the zero set above stands.
    if (q.next())
        item[QStringLiteral("Preco_Unit")].SetAsFloat(Moeda::deDouble(q.value(0).toDouble()).paraDouble());
}

void OrcamentoLogica::escolhePreco(PrecoItemOrcamento p)
{
    // Stored even when no item is being edited, so that the choice applies to the next one.
    preco = p;
    if (!editandoItem())
        return;
    // The list is cleared before produtoMudou() handles the product again, so the item does not
    // carry a list number that its price no longer comes from.
    executaComAviso([&] {
        if (p == PrecoItemOrcamento::PorCliente)
            Itens()[QStringLiteral("Lista")].SetAsString(QString());
    });
    produtoMudou();
}

// Needs an item in edition and a product row to read the price from; otherwise the choice is
// dropped. List 2 stores "2" and takes LISTA2. Zero or less clears the list, and a number above 6
// is stored, both without touching the price.
void OrcamentoLogica::escolheLista(int lista)
{
    if (!editandoItem() || !Produtos() || !Produtos()->Active() || Produtos()->IsEmpty())
        return;
    executaComAviso([&] {
        Itens()[QStringLiteral("Lista")].SetAsString(lista > 0 ? QString::number(lista) : QString());
        if (lista >= 1 && lista <= 6)
            Itens()[QStringLiteral("Preco_Unit")].SetAsFloat((*Produtos())[QStringLiteral("LISTA%1").arg(lista)].AsFloat());
    });
    if (aoMudarItens)
        aoMudarItens();
}

bool OrcamentoLogica::escolheCliente(int codigo)
{
    if (!editando() || codigo <= 0)
        return false;
    const bool fornecedor = instalacoes::documentoDeFornecedor(contexto().FatModNf);
    // Compares two yes-or-no answers: is the code a supplier's, and does this installation quote
    // to suppliers. Where it does, 950010 passes and 1200 is refused; elsewhere it is the reverse.
    if ((codigo >= 950000) != fornecedor)
        return false;
    // Copies the name and telephone into the quote's own fields, which the user can still edit
    // afterwards.
    return copiaCliente(codigo, {{QStringLiteral("NOME"), QStringLiteral("Nome_Solic")},
                                 {QStringLiteral("TELEFONE1"), QStringLiteral("Fone_Solic")}});
}

QString OrcamentoLogica::nomeArquivoPdf(int numero)
{
    // The number is padded to seven digits, so quote 123 gives "Orçamento 0000123.pdf". The same
    // quote always gets the same name, and a later save replaces its file.
    return QStringLiteral("Orçamento ") + Format(QStringLiteral("%7.7d"), {numero}) + QStringLiteral(".pdf");
}

bool OrcamentoLogica::gravaPdfSalvo()
{
    const int n = numero();
    // Cancelling this prompt does not cancel the PDF: a missing answer becomes an empty signature
    // and the file is still written.
    const std::optional<QString> nome
        = dialogos().entrada(QStringLiteral("Digite o nome para o campo assinatura :"), QStringLiteral("Assinado por : "), QString(), false);
    const QString arquivo = QDir(caminhos::estacao()).absoluteFilePath(nomeArquivoPdf(n));
    if (!gravaOrcamentoPdf(Tabela.banco(), contexto().FilialAtual, n, nome.value_or(QString()), arquivo)) {
        dialogos().erro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
        return false;
    }
    // Saving a quote twice yields the same path, which is listed once. A path enters the list only
    // after a successful write, so a file that could not be replaced is not marked for deletion on
    // close.
    if (!arquivos_.contains(arquivo))
        arquivos_ << arquivo;
    abreEndereco(QUrl::fromLocalFile(arquivo));
    return true;
}

bool OrcamentoLogica::exportaPdf()
{
    // The PDF is built from the stored quote, so an export during editing would miss the unsaved
    // changes.
    if (editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    const int n = numero();
    QFileDialog d(nullptr, QStringLiteral("Exportar PDF"), caminhos::estacao());
    d.setObjectName(QStringLiteral("SaveDialog1"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    // Adds the extension when none is typed: "proposta" becomes "proposta.pdf".
    d.setDefaultSuffix(QStringLiteral("pdf"));
    d.selectFile(nomeArquivoPdf(n));
    if (dialogos().executa(d) != QDialog::Accepted || d.selectedFiles().isEmpty() || d.selectedFiles().first().isEmpty())
        return false;
    // The chosen file is not added to arquivos_, so it stays on disk when the screen closes.
    const QString arquivo = d.selectedFiles().first();
    const std::optional<QString> nome
        = dialogos().entrada(QStringLiteral("Digite o nome para o campo assinatura :"), QStringLiteral("Assinado por : "), QString(), false);
    if (!gravaOrcamentoPdf(Tabela.banco(), contexto().FilialAtual, n, nome.value_or(QString()), arquivo)) {
        dialogos().erro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
        return false;
    }
    return true;
}

// ---- the graphic quote ----------------------------------------------------------

TotaisOrcamentoGrafico totaisOrcamentoGrafico(const DadosOrcamento& d)
{
    TotaisOrcamentoGrafico t;
    for (const ItemOrcamentoImpressao& i : d.itens) {
        t.quantidade += Moeda::deDouble(i.quantidade);
        // Adds the same per-item values that the item lines print, so the total agrees with the
        // column above it.
        t.valor += valorItemOrcamento(i.quantidade, i.preco);
    }
    return t;
}

// Works only from the data it is given and makes no query. Bands appear in the order they are
// appended: page header, one band per item, totals, then signature and branch address. Coordinates
// restart in each band, so an item's y of 0 is the top of its own line.
RelatorioGrafico relatorioOrcamento(const DadosOrcamento& d, const QString& assinatura)
{
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Orçamento ") + Format(QStringLiteral("%7.7d"), {d.numero});
    const TimbreFilial& f = d.empresa;
    FonteItem normal;
    FonteItem negrito;
    negrito.negrito = true;
    const auto fixo = [](double x, double y, const QString& t, FonteItem fo = {}) { return ItemRelatorio::rotulo(x, y, t, fo); };
    const QString n2 = QStringLiteral("%.2n");

    BandaRelatorio topo;
    topo.tipo = BandaRelatorio::Tipo::CabecalhoPagina;
    topo.altura = 250;
    // The branch's stored logo, stretched at the top left.
    if (!f.logomarca.isEmpty()) {
        const QImage logo = QImage::fromData(f.logomarca);
        // Bytes that do not decode as an image give a null QImage. The logo is then left out, and
        // the text beside it keeps its place.
        if (!logo.isNull())
            topo.itens.push_back(ItemRelatorio::figuraMemoria(0, 0, 90, 60, logo));
    }
    topo.itens.push_back(fixo(100, 0, f.nome, negrito));
    topo.itens.push_back(fixo(100, 20, f.cidade + QStringLiteral(" - ") + f.estado + QStringLiteral(" - ")
                                           + QStringLiteral(" Fone : ") + f.fone + QStringLiteral(" Fax : ") + f.fax));
    topo.itens.push_back(fixo(0, 70, QStringLiteral("ORÇAMENTO Nº :")));
    topo.itens.push_back(fixo(110, 70, Format(QStringLiteral("%7.7d"), {d.numero}), negrito));
    topo.itens.push_back(fixo(400, 70, QStringLiteral("EMISSÃO :")));
    topo.itens.push_back(fixo(480, 70, DateToStr(d.dataCad), negrito));
    topo.itens.push_back(fixo(0, 92, QStringLiteral("Solicitante :")));
    topo.itens.push_back(fixo(90, 92, d.nomeSolic));
    topo.itens.push_back(fixo(400, 92, QStringLiteral("Fone :")));
    topo.itens.push_back(fixo(450, 92, d.foneSolic));
    topo.itens.push_back(fixo(0, 112, QStringLiteral("Endereço :")));
    topo.itens.push_back(fixo(90, 112, d.endereco + QLatin1Char(',') + d.numeroEndereco));
    topo.itens.push_back(fixo(0, 132, QStringLiteral("Bairro :")));
    topo.itens.push_back(fixo(90, 132, d.bairro));
    topo.itens.push_back(fixo(260, 132, QStringLiteral("Cidade :")));
    topo.itens.push_back(fixo(320, 132, d.cidade));
    topo.itens.push_back(fixo(560, 132, QStringLiteral("Uf :")));
    topo.itens.push_back(fixo(590, 132, d.estado));
    topo.itens.push_back(fixo(0, 152, QStringLiteral("Email :")));
    topo.itens.push_back(fixo(90, 152, d.emailContato));
    topo.itens.push_back(fixo(400, 152, QStringLiteral("Contato :")));
    topo.itens.push_back(fixo(470, 152, d.nomeContato));
    topo.itens.push_back(fixo(0, 172, QStringLiteral("Validade :")));
    topo.itens.push_back(fixo(90, 172, d.validade));
    topo.itens.push_back(fixo(400, 172, QStringLiteral("Cond. Pagto :")));
    topo.itens.push_back(fixo(490, 172, d.condicaoPagamento + QStringLiteral(" dd")));
    topo.itens.push_back(fixo(0, 192, QStringLiteral("Observação :")));
    topo.itens.push_back(fixo(90, 192, d.observacao));
    topo.itens.push_back(ItemRelatorio::linha(0, 214, 0));
    // These x positions are repeated by the item bands and, for quantity and value, by the totals
    // at 540 and 630. Moving a column means changing all of them.
    for (const auto& [x, t] : std::initializer_list<std::pair<double, const char*>>{
             {0, "Item"}, {40, "Cod."}, {100, "Descrição"}, {450, "Preço Un."}, {540, "Quant."}, {630, "Total"}})
        topo.itens.push_back(fixo(x, 224, QString::fromUtf8(t), negrito));
    r.bandas.push_back(std::move(topo));

    // One detail band per item: the bands are laid out without a dataset,
    // each with its item's texts.
    for (const ItemOrcamentoImpressao& i : d.itens) {
        BandaRelatorio b;
        b.tipo = BandaRelatorio::Tipo::Sumario;
        b.altura = 20;
        b.itens.push_back(fixo(0, 0, QString::number(i.item)));
        b.itens.push_back(fixo(40, 0, QString::number(i.codigo)));
        b.itens.push_back(fixo(100, 0, i.descricao));
        b.itens.push_back(fixo(450, 0, Format(n2, {i.preco})));
        b.itens.push_back(fixo(540, 0, Format(n2, {i.quantidade})));
        b.itens.push_back(fixo(630, 0, Format(n2, {valorItemOrcamento(i.quantidade, i.preco)})));
        r.bandas.push_back(std::move(b));
    }

    const TotaisOrcamentoGrafico t = totaisOrcamentoGrafico(d);
    // A quote without items still gets this band, with both totals at zero.
    BandaRelatorio soma;
    soma.tipo = BandaRelatorio::Tipo::Sumario;
    soma.altura = 80;
    soma.linhaNoTopo = true;
    soma.itens.push_back(fixo(450, 6, QStringLiteral("Total :"), negrito));
    soma.itens.push_back(fixo(540, 6, Format(n2, {t.quantidade}), negrito));
    soma.itens.push_back(fixo(630, 6, Format(n2, {t.valor}), negrito));
    soma.itens.push_back(ItemRelatorio::linha(0, 30, 0));
    soma.itens.push_back(fixo(0, 36, QStringLiteral("Condições:"), negrito));
    // The memo takes separate lines, so the stored text is cut at each line feed.
    soma.itens.push_back(ItemRelatorio::memo(90, 36, 600, 40, d.observacao2.split(QLatin1Char('\n')), normal));
    r.bandas.push_back(std::move(soma));

    BandaRelatorio fim;
    fim.tipo = BandaRelatorio::Tipo::Sumario;
    fim.naBaseDaPagina = true;
    fim.altura = 110;
    // Sixty dashes form the signature line, with the typed name below it. An empty name leaves
    // just the line.
    fim.itens.push_back(fixo(200, 20, QString(60, QLatin1Char('-'))));
    fim.itens.push_back(fixo(260, 38, assinatura));
    fim.itens.push_back(ItemRelatorio::linha(0, 60, 0));
    fim.itens.push_back(fixo(0, 66, f.nome + QStringLiteral(" - ") + f.endereco + QStringLiteral(", ") + f.numero + QStringLiteral(" - ")
                                        + f.bairro + QStringLiteral(" - ") + f.cidade + QStringLiteral(" - ") + f.estado));
    fim.itens.push_back(fixo(0, 86, QStringLiteral("Fone / Fax : ") + f.fone + QStringLiteral("  ") + f.fax + QStringLiteral(" - ")
                                        + f.cep + QStringLiteral(" - ") + QStringLiteral(" Email : ") + f.email));
    r.bandas.push_back(std::move(fim));
    return r;
}

bool gravaOrcamentoPdf(Banco& b, int filial, int numero, const QString& assinatura, const QString& arquivo)
{
    DadosOrcamento d;
    // A quote that cannot be read ends here, before the target file is touched.
    if (!d.le(b, filial, numero))
        return false;
    const RelatorioGrafico r = relatorioOrcamento(d, assinatura);
    // A temporary file renamed over the target: a failed write leaves the
    // previous file whole.
    const QString temporario = arquivo + QStringLiteral(".tmp");
    // Whatever part of the temporary file was written is removed, so a failed attempt leaves
    // nothing beside the target.
    if (!gravaPdf(temporario, compoeRelatorio(r), r.titulo)) {
        QFile::remove(temporario);
        return false;
    }
    // QFile::rename() does not overwrite, so the old file has to go first. Removing a file that is
    // not there does no harm. If the old one cannot be removed, the rename fails and the caller
    // gets false. The temporary file sits in the target's folder, so the rename stays within one
    // directory.
    QFile::remove(arquivo);
    return QFile::rename(temporario, arquivo);
}

} // namespace krav
