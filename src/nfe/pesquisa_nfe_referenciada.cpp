/*
 * Builds the search for invoices with an access key and brings the chosen key back to the invoice
 * on screen. The query builder runs nothing: it returns text and values, or an error. The click
 * handler opens the dialog and gets the choice through the shared context field
 * ResultadoSelecaoMultipla, cleared beforehand so that an empty text afterwards means no choice.
 */
#include "nfe/pesquisa_nfe_referenciada.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/movfatura_logica.h"
#include "nfe/TfoPesquisaNFeReferenciada.h"
#include "services/registro.h"

#include <QDate>
#include <QLineEdit>

namespace krav {

namespace {

/// An empty date box shows only its mask.
bool dataVazia(const QString& texto)
{
    // Only slashes and blanks are dropped: a bare mask counts as empty, a half-typed date does
    // not.
    QString t = texto;
    return t.remove(QLatin1Char('/')).trimmed().isEmpty();
}

} // namespace

const std::vector<std::pair<const char*, const char*>>& colunasNfeReferenciada()
{
    // Grid order, not SELECT order: SISTEMA is first here and eighth in the query, so columns have
    // to be matched by name.
    static const std::vector<std::pair<const char*, const char*>> c{
        {"SISTEMA", "Sistema"},       {"Filial", "Filial"},          {"Num_Nota", "Nota"},
        {"Tipo_Nota", "Tipo Nota"},   {"Cod_Clifor", "Cod Cliente"}, {"NOME", "Nome"},
        {"DT_ENTRADA", "Dt Entrada"}, {"Nat_Oper", "Cfop"},          {"VLR_NOTA", "Valor Nota"},
        {"ChaveAcesso", "Chave Acesso"}, {"Protocolo", "Protocolo Autoriza Uso"},
    };
    return c;
}

ConsultaNfeReferenciada montaConsultaNfeReferenciada(Banco& b, int filial, const FiltroNfeReferenciada& f)
{
    ConsultaNfeReferenciada c;
    // Stores the value and returns its placeholder, numbered by the list's size: the branch
    // becomes :P1, the next filter used :P2.
    auto parametro = [&](const QVariant& v) {
        const QString nome = QStringLiteral("P%1").arg(c.parametros.size() + 1);
        c.parametros.emplace_back(nome, v);
        return QLatin1Char(':') + nome;
    };
    // The <> '' test also drops notes whose key is NULL, since that comparison is never true.
    QStringList onde{QStringLiteral("Notas.Filial = ") + parametro(filial), QStringLiteral("Notas.ChaveAcesso <> ''")};
    // Typed codes go in as whole numbers or are refused.
    const struct {
        const QString& texto;
        const char* rotulo;
        const char* coluna;
    } codigos[] = {{f.cliente, "Código de cliente inválido: ", "Notas.Cod_Clifor"}, {f.cfop, "Cfop inválido: ", "Notas.Nat_Oper"}};
    for (const auto& k : codigos) {
        if (k.texto.trimmed().isEmpty())
            continue;
        bool ok = false;
        const int valor = k.texto.trimmed().toInt(&ok);
        // Text such as 12a, or a number beyond int, ends here with sql still empty, so erro has to
        // be looked at first.
        if (!ok) {
            c.erro = QString::fromUtf8(k.rotulo) + k.texto.trimmed();
            return c;
        }
        onde << QLatin1String(k.coluna) + QStringLiteral(" = ") + parametro(valor);
    }
    // With just one date filled, that date is not even parsed, so a wrong one raises no error.
    if (!dataVazia(f.dataInicial) && !dataVazia(f.dataFinal)) {
        const QDate de = QDate::fromString(f.dataInicial.trimmed(), QStringLiteral("dd/MM/yyyy"));
        const QDate ate = QDate::fromString(f.dataFinal.trimmed(), QStringLiteral("dd/MM/yyyy"));
        if (!de.isValid() || !ate.isValid()) {
            c.erro = QStringLiteral("Data inválida.");
            return c;
        }
        // Both ends are included; a start after the end is not refused and simply matches no row.
        onde << QStringLiteral("Notas.DT_ENTRADA >= ") + parametro(b.paraMotor(de, TipoCampo::Date))
             << QStringLiteral("Notas.DT_ENTRADA <= ") + parametro(b.paraMotor(ate, TipoCampo::Date));
    }
    c.sql = QStringLiteral("SELECT Notas.Filial, Notas.Num_Nota, Notas.Tipo_Nota, Notas.Cod_Clifor, Notas.DT_ENTRADA, "
                           "Notas.Nat_Oper, Clifor.NOME, Notas.SISTEMA, Notas.VLR_NOTA, Notas.ChaveAcesso, Notas.Protocolo "
                           "FROM Notas INNER JOIN Clifor ON Clifor.Filial = Notas.Filial AND Clifor.Cod_Clifor = "
                           "Notas.Cod_Clifor WHERE ")
        + onde.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY Notas.Cod_Clifor, Notas.DT_ENTRADA");
    return c;
}

void PesquisaNfeReferenciadaClick(MovFaturaLogica& l)
{
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    if (!n.Active() || n.IsEmpty())
        return;
    contexto().ResultadoSelecaoMultipla.clear();
    {
        TfoPesquisaNFeReferenciada d;
        d.eftClifor->setText(n[QStringLiteral("Cod_Clifor")].AsString());
        dialogos().executa(d);
    }
    const QString chave = contexto().ResultadoSelecaoMultipla;
    if (chave.isEmpty())
        return;
    Table& e = dm.TNotas_3;
    if (!e.Active())
        e.Open();
    // A row already in insert or edit is used as it is. Otherwise an empty extension gets a new
    // row with the header's five key fields, and an existing row must first pass TravaRegistro; a
    // refusal leaves RefNfe unchanged.
    if (e.State() == dsBrowse) {
        if (e.IsEmpty()) {
            e.Append();
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
                e[QLatin1String(k)].SetValue(n[QLatin1String(k)].Value());
        } else if (!TravaRegistro(e)) {
            return;
        }
    }
    e[QStringLiteral("RefNfe")].SetAsString(chave);
}

} // namespace krav
