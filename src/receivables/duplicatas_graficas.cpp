/*
 * Builds and previews the graphic version of receivable notes. Each copy of a note becomes a row
 * of a work table, and a report description holds callbacks that read the current row when the
 * layout asks for a value. The calls go in order: preparaDuplicatasGraficas creates and opens the
 * table, acrescentaDuplicataGrafica runs once per note, and mostraDuplicatasGraficas lays out,
 * previews and closes. The column names are the contract between the writer and the callbacks.
 * Payer data is not stored in the rows, only the payer's code, and is fetched through a function
 * the caller supplies.
 */
#include "receivables/duplicatas_graficas.h"

#include "core/formato.h"
#include "data/dataset.h"
#include "data/modulos/apoio_modulos.h"
#include "services/tabelas_trabalho.h"

#include <memory>

namespace krav {

namespace {

constexpr double Mm = UnidadesPorPolegada / 25.4;

// An invalid date becomes empty text, so the field stays blank on the paper.
QString data(DataSet& t, const char* campo)
{
    const QDate d = t[QString::fromLatin1(campo)].AsDate();
    return d.isValid() ? DateToStr(d) : QString();
}

// The pattern groups thousands and keeps at least one integer digit and two decimals, so a zero
// amount still prints.
QString dinheiro(DataSet& t, const char* campo)
{
    return FormatFloat(QStringLiteral("###,###,##0.00"), t[QString::fromLatin1(campo)].AsFloat());
}

// The payer's address reduced to what both layouts need. The district is not here: the A4 layout
// picks it with its own test on endCob, which must stay the same as the one in enderecoPagador.
struct EnderecoPagador {
    QString linha, cidade, estado, cep;
};

// Gives either the whole billing address or the whole main one, never a mix of the two. Street
// "Rua A", number "10" and complement "Sala 2" give "Rua A, 10 Sala 2".
EnderecoPagador enderecoPagador(const ClienteNota& c)
{
    // The billing street alone decides: a billing city or CEP filled without a street is ignored.
    if (!c.endCob.isEmpty())
        return {c.endCob + QStringLiteral(", ") + c.numCob + QLatin1Char(' ') + c.complCob, c.cidCob, c.estCob, c.cepCob};
    return {c.endereco + QStringLiteral(", ") + c.numero + QLatin1Char(' ') + c.complemento, c.cidade, c.estado, c.cep};
}

} // namespace

void preparaDuplicatasGraficas(Table& t)
{
    // Every field that acrescentaDuplicataGrafica sets and the report callbacks read must be
    // listed here under the same name; Seq is the key.
    const DefTabela def = tabelaCompacta(QStringLiteral("TMP076"),
                                         QStringLiteral("Seq:I;Filial:SI;Data_Emi:D;Nota:I;Valor:F;Duplicata:S10;"
                                                        "Data_Ven:D;Per_Desc:F;Vlr_Desc:F;Data_Desc:D;Cod_Clifor:I;"
                                                        "ValorNota:F"),
                                         QStringLiteral("Seq"));
    CriaTabelaTemporaria(def, t);
    t.Open();
}

int acrescentaDuplicataGrafica(Table& t, const NotaDuplicata& n, bool comValorNota)
{
    const DuplicataNota& d = n.dup;
    // perDesc is a percentage: 1000.00 at 5 gives 50.00. It is worked out once, so all copies
    // carry the same discount.
    const Moeda desconto = (d.valor * Moeda::deDouble(d.perDesc) / 100);
    for (int i = 0; i < n.ctx.DupCopias; ++i) {
        // Numbering continues over the notes already in the table: with two copies each, the first
        // note takes 1 and 2, the second 3 and 4. This holds because rows are only added during a
        // run.
        const int seq = t.RecordCount() + 1;
        t.Append();
        t[QStringLiteral("Seq")].SetAsInteger(seq);
        t[QStringLiteral("Filial")].SetAsInteger(d.filial);
        t[QStringLiteral("Data_Emi")].SetAsDate(d.dataEmi);
        t[QStringLiteral("Nota")].SetAsInteger(d.nota);
        t[QStringLiteral("Valor")].SetAsFloat(d.valor.paraDouble());
        t[QStringLiteral("Duplicata")].SetAsString(d.duplicata);
        t[QStringLiteral("Data_Ven")].SetAsDate(d.dataVen);
        t[QStringLiteral("Per_Desc")].SetAsFloat(d.perDesc);
        t[QStringLiteral("Vlr_Desc")].SetAsFloat(desconto.paraDouble());
        // The discount's date comes from the note's context, not from the receivable itself.
        t[QStringLiteral("Data_Desc")].SetAsDate(n.ctx.DupDataDesc);
        t[QStringLiteral("Cod_Clifor")].SetAsInteger(d.codClifor);
        // Left unset unless asked for. Only the layout of 198 reads it, so rows meant for that
        // layout need comValorNota true.
        if (comValorNota)
            t[QStringLiteral("ValorNota")].SetAsFloat(d.valorNota.paraDouble());
        t.Post();
    }
    // A negative DupCopias appends nothing, and the result is then 0 rather than the negative
    // number.
    return std::max(0, n.ctx.DupCopias);
}

RelatorioGrafico relatorioDuplicatas(int fatModNf, const QString& nomeFilial, const ContextoDuplicata& emitente,
                                     const std::function<ClienteNota(int)>& cliente)
{
    // The payer of the current row, read once per row.
    auto pagador = std::make_shared<std::pair<int, ClienteNota>>(-1, ClienteNota());
    // Every callback that captures `cli` gets its own copy of the lambda, but the shared pointer
    // makes them use one cached payer. `cliente` is called only when the code differs from the
    // cached one, so consecutive copies of a note cost one read. The returned reference is good
    // until a row with another code is asked for.
    auto cli = [pagador, cliente](DataSet& t) -> const ClienteNota& {
        const int codigo = int(t[QStringLiteral("Cod_Clifor")].AsInteger());
        if (pagador->first != codigo)
            *pagador = {codigo, cliente(codigo)};
        return pagador->second;
    };
    const QString cidadeEmitente = emitente.DupEmpCidade.trimmed();
    // With payer city "Campinas" and issuer city "Santos" this gives "Campinas OU Santos".
    auto praca = [cli, cidadeEmitente](DataSet& t) {
        return enderecoPagador(cli(t)).cidade.trimmed() + QStringLiteral(" OU ") + cidadeEmitente;
    };
    // The amount in words is derived from the row's Valor on each call; the layouts call it twice
    // and cut a different slice for each printed line.
    auto extenso = [](DataSet& t) {
        return extensoDuplicata(Moeda::deDouble(t[QStringLiteral("Valor")].AsFloat()));
    };
    FonteItem negrito;
    negrito.negrito = true;
    FonteItem pequena;
    pequena.pontos = 8;

    RelatorioGrafico r;
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::Detalhe;
    using I = ItemRelatorio;
    if (fatModNf == 172) {
        // Data only, on the installation's pre-printed form.
        r.titulo = QStringLiteral("Duplicatas");
        r.larguraPagina = 212 * Mm;
        r.alturaPagina = 150 * Mm;
        r.margem = 5 * Mm;
        // The band takes the full printable height, 150 - 2 * 5 = 140 mm, so each row fills a page
        // of its own.
        b.altura = r.alturaPagina - 2 * r.margem;
        // Positions are in report units and must match the printed form. The amount in words is
        // cut into characters 1 to 90 and 91 to 180, without regard to word ends; anything longer
        // is not printed.
        b.itens = {
            I::campo(560, 20, [](DataSet& t) { return data(t, "Data_Emi"); }),
            I::campo(20, 80, [](DataSet& t) { return t[QStringLiteral("Nota")].AsString(); }),
            I::campo(150, 80, [](DataSet& t) { return dinheiro(t, "Valor"); }),
            I::campo(300, 80, [](DataSet& t) { return t[QStringLiteral("Duplicata")].AsString(); }),
            I::campo(450, 80, [](DataSet& t) { return data(t, "Data_Ven"); }),
            I::campo(20, 120, [](DataSet& t) { return FormatFloat(QStringLiteral("0.00"), t[QStringLiteral("Per_Desc")].AsFloat()); }),
            I::rotulo(70, 120, QStringLiteral("%")),
            I::campo(150, 120, [](DataSet& t) { return dinheiro(t, "Vlr_Desc"); }),
            I::campo(300, 120, [](DataSet& t) { return data(t, "Data_Desc"); }),
            I::campo(150, 200, [cli](DataSet& t) { return cli(t).nome; }),
            I::campo(150, 220, [cli](DataSet& t) { return enderecoPagador(cli(t)).linha; }),
            I::campo(150, 240, [cli](DataSet& t) { return enderecoPagador(cli(t)).cidade; }),
            I::campo(450, 240, [cli](DataSet& t) { return enderecoPagador(cli(t)).cep; }),
            I::campo(600, 240, [cli](DataSet& t) { return enderecoPagador(cli(t)).estado; }),
            I::campo(150, 260, praca),
            I::campo(150, 280, [cli](DataSet& t) { return cli(t).cgc; }),
            I::campo(450, 280, [cli](DataSet& t) { return cli(t).inscEst; }),
            I::campo(150, 320, [extenso](DataSet& t) { return extenso(t).left(90); }),
            I::campo(150, 340, [extenso](DataSet& t) { return extenso(t).mid(90, 90); }),
        };
        r.bandas.push_back(std::move(b));
        return r;
    }

    // The complete note on A4: heading, values, payer, words, acceptance.
    const bool nisp = fatModNf == 198 && nomeFilial.contains(QStringLiteral("NISP"));
    // Adds a fifth value column, fed by ValorNota.
    const bool comValorNota = fatModNf == 198;
    const bool comFone = fatModNf == 198;
    r.titulo = QStringLiteral("Duplicata");
    // The height must hold the longest variant: eleven payer lines for 198 bring y to 365, and the
    // last labels then start at 493. Adding lines below means checking this number again.
    b.altura = 520;
    b.linhaNoTopo = true;
    b.linhaNaBase = true;
    // Items on the right side are placed back from this width, so it has to be read after any
    // change to page size or margins.
    const double w = r.larguraBanda();
    // The issuer's texts are fixed now, while the report is built; only the campo items are
    // evaluated per row.
    b.itens = {
        I::rotulo(8, 8, emitente.DupEmpNome, negrito),
        I::rotulo(8, 26, emitente.DupEmpEndereco + QStringLiteral(" - ") + emitente.DupEmpBairro + QStringLiteral(" - ")
                             + emitente.DupEmpCepCidadeUf),
        I::rotulo(8, 42, QStringLiteral("Fone: ") + emitente.DupEmpFone
                             + (emitente.DupEmpFax.isEmpty() ? QString() : QStringLiteral("  Fax: ") + emitente.DupEmpFax)),
        I::rotulo(8, 58, QStringLiteral("CNPJ: ") + emitente.DupEmpCnpj + QStringLiteral("   Inscr. Est.: ")
                             + emitente.DupEmpIE),
        I::rotulo(w - 200, 8, QStringLiteral("EMISSÃO:"), negrito),
        I::campo(w - 120, 8, [](DataSet& t) { return data(t, "Data_Emi"); }),
        I::linha(0, 80, 0),
    };
    // Installation 198 shows a logo only when the branch name contains "NISP", in capitals; the
    // others get the general one.
    if (nisp)
        b.itens.push_back(I::figura(w - 160, 30, 150, 45, QStringLiteral("LogoNisp.bmp")));
    else if (fatModNf != 198)
        b.itens.push_back(I::figura(w - 160, 30, 150, 45, QStringLiteral("Logomarca.bmp")));
    // Value columns.
    struct Coluna {
        QString titulo;
        ValorCelula valor;
    };
    // Vector order is print order, left to right.
    std::vector<Coluna> colunas = {{QStringLiteral("FATURA"), [](DataSet& t) { return t[QStringLiteral("Nota")].AsString(); }}};
    if (comValorNota)
        colunas.push_back({QStringLiteral("VALOR R$"), [](DataSet& t) { return dinheiro(t, "ValorNota"); }});
    colunas.push_back({QStringLiteral("DUPLICATA Nº"), [](DataSet& t) { return t[QStringLiteral("Duplicata")].AsString(); }});
    colunas.push_back({QStringLiteral("VALOR R$"), [](DataSet& t) { return dinheiro(t, "Valor"); }});
    colunas.push_back({QStringLiteral("VENCIMENTO"), [](DataSet& t) { return data(t, "Data_Ven"); }});
    // The columns share what is left of the box on the right. With w = 720, four columns are 540 /
    // 4 = 135 apart and five are 108. They end at w - 172, just short of the box at w - 165.
    const double passo = (w - 180) / double(colunas.size());
    for (size_t i = 0; i < colunas.size(); ++i) {
        b.itens.push_back(I::rotulo(8 + passo * double(i), 90, colunas[i].titulo, negrito));
        b.itens.push_back(I::campo(8 + passo * double(i), 108, colunas[i].valor));
    }
    b.itens.push_back(I::caixa(w - 165, 88, 160, 60));
    b.itens.push_back(I::rotulo(w - 160, 92, QStringLiteral("PARA USO DA"), pequena));
    b.itens.push_back(I::rotulo(w - 160, 106, QStringLiteral("INSTITUIÇÃO FINANCEIRA"), pequena));
    // This row is printed even when the discount is zero.
    b.itens.push_back(I::rotulo(8, 132, QStringLiteral("DESCONTO DE R$")));
    b.itens.push_back(I::campo(120, 132, [](DataSet& t) { return dinheiro(t, "Vlr_Desc"); }));
    b.itens.push_back(I::campo(220, 132, [](DataSet& t) {
        return FormatFloat(QStringLiteral("0.00"), t[QStringLiteral("Per_Desc")].AsFloat()) + QStringLiteral(" %");
    }));
    b.itens.push_back(I::rotulo(300, 132, QStringLiteral("ATÉ: ")));
    b.itens.push_back(I::campo(340, 132, [](DataSet& t) { return data(t, "Data_Desc"); }));
    b.itens.push_back(I::rotulo(8, 150, QStringLiteral("COND.ESPECIAIS: ")));
    b.itens.push_back(I::linha(0, 170, 0));
    // Payer.
    struct Linha {
        QString rotulo;
        ValorCelula valor;
    };
    // Printed top to bottom in this order; whatever follows moves down by itself, since y runs on
    // from the last line.
    std::vector<Linha> pagadorLinhas = {
        {QStringLiteral("Nome do Sacado: "), [cli](DataSet& t) { return cli(t).nome; }},
        {QStringLiteral("Código: "), [](DataSet& t) { return t[QStringLiteral("Cod_Clifor")].AsString(); }},
        {QStringLiteral("Endereço: "), [cli](DataSet& t) { return enderecoPagador(cli(t)).linha; }},
        {QStringLiteral("Bairro: "), [cli](DataSet& t) { return cli(t).endCob.isEmpty() ? cli(t).bairro : cli(t).baiCob; }},
        {QStringLiteral("Município: "), [cli](DataSet& t) { return enderecoPagador(cli(t)).cidade; }},
        {QStringLiteral("Cep: "), [cli](DataSet& t) { return enderecoPagador(cli(t)).cep; }},
        {QStringLiteral("Estado: "), [cli](DataSet& t) { return enderecoPagador(cli(t)).estado; }},
        {QStringLiteral("Praça de Pagto: "), praca},
    };
    if (comFone)
        pagadorLinhas.push_back({QStringLiteral("Fone: "), [cli](DataSet& t) {
                                     const ClienteNota& c = cli(t);
                                     // Area code "11" and number "5550100" give "(11)5550100";
                                     // without an area code the number stands alone.
                                     return c.dddFone1.isEmpty() ? c.telefone1
                                                                 : QStringLiteral("(") + c.dddFone1 + QStringLiteral(")")
                                                                       + c.telefone1;
                                 }});
    pagadorLinhas.push_back({QStringLiteral("Insc. CNPJ "), [cli](DataSet& t) { return cli(t).cgc; }});
    pagadorLinhas.push_back({QStringLiteral("Inscrição Estadual: "), [cli](DataSet& t) { return cli(t).inscEst; }});
    double y = 178;
    for (const Linha& l : pagadorLinhas) {
        b.itens.push_back(I::rotulo(8, y, l.rotulo));
        b.itens.push_back(I::campo(150, y, l.valor));
        y += 17;
    }
    b.itens.push_back(I::linha(0, y + 2, 0));
    y += 10;
    b.itens.push_back(I::rotulo(8, y, QStringLiteral("VALOR POR"), negrito));
    b.itens.push_back(I::rotulo(8, y + 16, QStringLiteral("EXTENSO"), negrito));
    // Two slices of 95 characters; text past character 190 is not printed.
    b.itens.push_back(I::campo(100, y, [extenso](DataSet& t) { return extenso(t).left(95); }));
    b.itens.push_back(I::campo(100, y + 16, [extenso](DataSet& t) { return extenso(t).mid(95, 95); }));
    y += 44;
    b.itens.push_back(I::memo(8, y, w - 16, 40,
                              {QStringLiteral("Reconheço(cemos) a exatidão desta duplicata de VENDA MERCANTIL, na "
                                              "importância acima, que pagarei(emos) à ")
                                   + emitente.DupEmpNome + QStringLiteral(", ou à sua ordem,"),
                               QStringLiteral("na praça de ") + cidadeEmitente
                                   + QStringLiteral(" e vencimento indicados.")},
                              pequena));
    // Clears the memo's height of 40 and leaves 16 more.
    y += 56;
    b.itens.push_back(I::rotulo(8, y, QStringLiteral("EM:                /               /")));
    b.itens.push_back(I::linha(w - 300, y + 12, 280));
    b.itens.push_back(I::rotulo(8, y + 18, QStringLiteral("Data do Aceite"), pequena));
    b.itens.push_back(I::rotulo(w - 230, y + 18, QStringLiteral("Assinatura do Sacado"), pequena));
    r.bandas.push_back(std::move(b));
    return r;
}

void mostraDuplicatasGraficas(Table& t, int fatModNf, const QString& nomeFilial, const ContextoDuplicata& emitente,
                              const std::function<ClienteNota(int)>& cliente)
{
    const RelatorioGrafico r = relatorioDuplicatas(fatModNf, nomeFilial, emitente, cliente);
    // The callbacks in `r` read the current row of `t`, so the table has to stay open until here.
    // Once it is closed, another run must begin with preparaDuplicatasGraficas.
    mostraRelatorio(compoeRelatorio(r, &t), r.titulo);
    t.Close();
}

} // namespace krav
