// Model 191's road transport document: one page of 36 x 136 from the
// document's transport row, its sender and recipient, the freight payer's
// mark and up to three of the payer's instalments; printed at once.
#include "invoiceprint/leiautes_nota.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/conhecimento.h"

namespace krav {

namespace {

/// The firm's own line on the form, as data.
const QString kOptanteSimples = QStringLiteral("EMPRESA OPTANTE PELO SIMPLES NACIONAL");

// Returns nothing when the client has no row, so the caller decides what a missing party prints
// as. Columns are read by position: the indexes below must follow the SELECT list.
std::optional<ClienteImpressao> leParte(Banco& b, int filial, int codigo)
{
    std::optional<ClienteImpressao> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT NOME, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, ESTADO, CGC, COD_CEPEND, "
                                  "INSC_EST FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                   {filial, codigo}, [&](const LinhaConsulta& q) {
                       ClienteImpressao c;
                       c.nome = q.texto(0);
                       c.endereco = q.texto(1);
                       // A NULL house number stays blank here instead of being printed as 0.
                       c.numero = q.nulo(2) ? QString() : QString::number(q.inteiro(2));
                       c.complemento = q.texto(3);
                       c.bairro = q.texto(4);
                       c.cidade = q.texto(5);
                       c.estado = q.texto(6);
                       c.cgc = q.texto(7);
                       c.cep = q.texto(8);
                       c.inscEst = q.texto(9);
                       r = c;
                   });
    return r;
}

// Holds what the form needs beside the note itself. It is filled completely before the layout
// starts, so escreveConhecimento does no reading of its own.
struct DadosConhecimento {
    Conhecimento c;
    ClienteImpressao remetente, destinatario;
    std::vector<ParcelaImpressao> parcelas;
};

/// A party's block at its columns: name, address, city and state, CNPJ
/// and CEP, IE.
void escreveParte(FolhaNota& f, const ClienteImpressao& p, int coluna, int colunaEstado, int colunaCep)
{
    f.escreve(9, coluna, p.nome);
    // The joined address is cut to 55 characters. The sender's block starts at column 11 and so
    // ends by 65, clear of the recipient's at 81, whose own text ends by 135 of the 136 columns.
    f.escreve(10, coluna,
              (p.endereco + QStringLiteral(", ") + p.numero + QLatin1Char(' ') + p.complemento + QLatin1Char(' ') + p.bairro)
                  .left(55));
    f.escreve(11, coluna, p.cidade);
    f.escreve(11, colunaEstado, p.estado);
    f.escreve(12, coluna, p.cgc);
    f.escreve(12, colunaCep, p.cep);
    f.escreve(13, coluna, p.inscEst);
}

void escreveConhecimento(FolhaNota& f, const DadosConhecimento& d)
{
    const EntradaImpressaoNota& e = f.nota;
    const Conhecimento& c = d.c;
    // Shorthand for a pattern with a single value, as used by the numeric fields below.
    auto n = [](const char* formato, ArgFormato v) { return Format(QString::fromLatin1(formato), {v}); };
    f.escreve(6, 93, e.natureza ? e.natureza->codNatOpe : QString());
    // Pads with zeros to seven digits: note 123 prints as 0000123.
    f.escreve(6, 116, n("%7.7d", e.chave.numNota));
    f.escreve(7, 93, DateToStr(e.chave.dtEntrada));
    escreveParte(f, d.remetente, 11, 60, 49);
    escreveParte(f, d.destinatario, 81, 130, 123);
    // CIF marks column 62, in the sender's half. Any other value, a blank one included, marks
    // column 133 in the recipient's half.
    f.escreve(13, c.frete == QLatin1String("CIF") ? 62 : 133, QStringLiteral("XX"));

    f.escreve(20, 1, c.natureza);
    f.escreve(20, 34, n("%12.2n", c.vlrMerc));
    f.escreve(20, 61, n("%12.2n", c.vlrServ));
    f.escreve(20, 98, c.especie);
    f.escreve(20, 125, QString::number(c.notaFiscal));
    // The cuts on this row keep its three texts apart: 23 characters from column 1 end at 23, 20
    // from column 27 end at 46 and 48 from column 50 end at 97.
    f.escreve(23, 1, (d.remetente.cidade + QLatin1Char('/') + d.remetente.estado).left(23));
    f.escreve(23, 27, c.localEntrega.left(20));
    f.escreve(23, 50, c.endEntrega.left(48));
    f.escreve(26, 1, n("%12.3n", c.peso));
    f.escreve(26, 19, n("%12.2n", c.vlrFrete));
    f.escreve(26, 34, n("%10.2n", c.vlrFrete));
    f.escreve(26, 46, QString(21, QLatin1Char('X')));
    f.escreve(26, 80, QStringLiteral("0,00"));
    f.escreve(26, 102, QStringLiteral("0,00"));
    f.escreve(26, 123, n("%12.2n", c.vlrTotal));
    f.escreve(28, 5, kOptanteSimples);
    f.escreve(30, 1, QStringLiteral("FATURA              VALOR   VENCIMENTO"));
    // Instalments take rows 31 to 33 under their heading; a fourth would reach row 34, so the loop
    // stops there and leaves the rest off the form.
    int l = 31;
    for (const ParcelaImpressao& p : d.parcelas) {
        if (l > 33)
            break;
        f.escreve(l, 1, p.duplicata);
        f.escreve(l, 14, n("%12.2n", p.valor));
        f.escreve(l, 29, textoVencimento(p, false));
        ++l;
    }
}

} // namespace

// The transport row is read first because both parties and the payer of the instalments are taken
// from it. Without such a row d.c keeps its default values and the page is still laid out.
bool ImprimeConhecimentoModelo191(Banco& b, const EntradaImpressaoNota& e, const QString& sistema, MotorImpressao& m)
{
    registraTabelaConhecimento();
    b.garanteTabela(QStringLiteral("ConhecTr"));
    DadosConhecimento d;
    if (const std::optional<Conhecimento> c = LeConhecimento(b, e.chave.filial, e.chave.numNota, e.chave.dtEntrada))
        d.c = *c;
    // A party not found prints blank.
    d.remetente = leParte(b, d.c.filial, d.c.remetente).value_or(ClienteImpressao{});
    d.destinatario = leParte(b, d.c.filial, d.c.destinatario).value_or(ClienteImpressao{});
    // The instalments are the payer's, whoever the document's client is.
    for (const ParcelaImpressao& p :
         LeParcelasImpressao(b, e.chave.filial, sistema, DevedorConhecimento(d.c), e.chave.dtEntrada, e.chave.numNota))
        d.parcelas.push_back(p);

    ConfigLeiauteNota c;
    c.rotina = QStringLiteral("ImprimeConhecimentoModelo191");
    c.linhas = 36;
    c.colunas = 136;
    c.passos = {PassoPreImpressao::TipoImpressao, PassoPreImpressao::ModoTexto};
    // The escape and the "2" are separate literals on purpose: written as one, the 2 would be read
    // as a further hex digit of \x1B.
    c.controles = {{{1, 1}, QStringLiteral("\x1B" "2")}, {{1, 3}, QStringLiteral("\x0F")}};
    c.fechamento = FechamentoNota::Direto;
    // The items are ignored: this form has no item rows, and the footer step writes the whole
    // page.
    c.item = [](FolhaNota&, const ItemImpressao&, double) {};
    // Captures d by reference, which holds because the layout is run by the call below while d is
    // still alive. Keeping this configuration beyond the function would leave the reference
    // dangling.
    c.rodape = [&d](FolhaNota& f) { escreveConhecimento(f, d); };
    return ImprimeLeiauteNota(c, e, m);
}

// Takes the database from the TNotas table and the system from the running context; the other
// overload's result is dropped.
void ImprimeConhecimentoModelo191(const EntradaImpressaoNota& e, MotorImpressao& m)
{
    ImprimeConhecimentoModelo191(DMMovPed().TNotas.banco(), e, contexto().SistemaDuplicata, m);
}

} // namespace krav
