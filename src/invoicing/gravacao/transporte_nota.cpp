/*
 * Passes the transport data of a document through a dialog during the save. MostraTransporteNota
 * reads the header and extension rows into a DadosTransporte, lets the dialog change that copy and
 * writes it back whatever the answer, which only decides how many fields go. Both rows are left in
 * edit, unposted. registraTransporteNota places this function in the save's table of steps.
 */
#include "invoicing/gravacao/transporte_nota.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QSqlQuery>

namespace krav {

namespace {

/// The extension row of the header in edit, a new one begun when the
/// document has none.
void editaExtensao(Table& notas, Table& notas3)
{
    // A row already in edit is left alone, so values other steps have pending in it are kept.
    if (notas3.emEdicao())
        return;
    if (!notas3.Active())
        notas3.Open();
    if (notas3.IsEmpty() || notas3.Eof()) {
        notas3.Append();
        // The new row takes its key from the header, which ties it to the same document; the
        // header's key fields must therefore be filled by now.
        for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
            notas3[QString::fromLatin1(k)].SetValue(notas[QString::fromLatin1(k)].Value());
    } else {
        notas3.Edit();
    }
}

} // namespace

std::vector<TransportadoraLista> TransportadorasLista(Banco& b)
{
    b.garanteTabela(QStringLiteral("Transpor"));
    // The code as second sort key keeps a fixed order among carriers of the same name.
    QSqlQuery q = b.executa(QStringLiteral("SELECT Tr_Codigo, TR_NOME, Tr_Placa, Tr_UF FROM Transpor ORDER BY TR_NOME, Tr_Codigo"));
    std::vector<TransportadoraLista> r;
    while (q.next())
        r.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return r;
}

DadosTransporte LeDadosTransporte(Table& notas, Table& notas3)
{
    auto n = [&](const char* c) -> Field& { return notas[QString::fromLatin1(c)]; };
    DadosTransporte d;
    d.trCodigo = int(n("Tr_Codigo").AsInteger());
    d.frtCifFob = int(n("FRT_CIFFOB").AsInteger());
    d.placa = n("Placa").AsString();
    d.ufPlaca = n("UFPlaca").AsString();
    d.qtVolume = n("QT_VOLUME").AsFloat();
    d.pesoBrut = n("PESO_BRUT").AsFloat();
    d.pesoLiqui = n("PESO_LIQUI").AsFloat();
    d.especVolu = n("ESPEC_VOLU").AsString();
    d.marca = n("MARCA").AsString();
    d.numerVolu = n("NUMER_VOLU").AsString();
    d.dtEntrada = n("DT_ENTRADA").AsDate();
    // Reading neither opens nor creates the extension: without a row these three values keep the
    // defaults of DadosTransporte.
    if (notas3.Active() && !notas3.IsEmpty() && !notas3.Eof()) {
        d.redespacho = notas3[QStringLiteral("Redespacho")].AsString();
        d.dataSaida = notas3[QStringLiteral("DataSaida")].AsDate();
        d.horaSaida = notas3[QStringLiteral("HoraSaida")].AsString();
    }
    return d;
}

void GravaDadosTransporte(Table& notas, Table& notas3, const DadosTransporte& d, bool continuar)
{
    if (!notas.emEdicao())
        notas.Edit();
    auto n = [&](const char* c) -> Field& { return notas[QString::fromLatin1(c)]; };
    // No carrier is stored as null rather than as code 0.
    if (d.trCodigo > 0)
        n("Tr_Codigo").SetAsInteger(d.trCodigo);
    else
        n("Tr_Codigo").Clear();
    n("QT_VOLUME").SetAsFloat(d.qtVolume);
    n("PESO_BRUT").SetAsFloat(d.pesoBrut);
    n("PESO_LIQUI").SetAsFloat(d.pesoLiqui);
    n("ESPEC_VOLU").SetAsString(d.especVolu);
    n("MARCA").SetAsString(d.marca);
    n("NUMER_VOLU").SetAsString(d.numerVolu);
    // Has to run before the first write to notas3, which needs a row in edit.
    editaExtensao(notas, notas3);
    if (d.dataSaida.isValid())
        notas3[QStringLiteral("DataSaida")].SetAsDate(d.dataSaida);
    else
        notas3[QStringLiteral("DataSaida")].Clear();
    notas3[QStringLiteral("HoraSaida")].SetAsString(d.horaSaida);
    // When the dialog was closed without confirming, the carrier, volumes, weights and departure
    // above are already written, while freight mode, plate, plate state and redispatch keep what
    // the rows had.
    if (!continuar)
        return;
    n("FRT_CIFFOB").SetAsInteger(d.frtCifFob);
    n("Placa").SetAsString(d.placa);
    n("UFPlaca").SetAsString(d.ufPlaca);
    notas3[QStringLiteral("Redespacho")].SetAsString(d.redespacho);
}

bool MostraTransporteNota(MovFaturaLogica& l)
{
    TDMMovPed& dm = l.moduloMovimento();
    Table& notas = dm.TNotas;
    Table& notas3 = dm.TNotas_3;
    DadosTransporte d = LeDadosTransporte(notas, notas3);
    // The dialog works on d alone; the rows are not touched until the call below.
    const bool ok = dialogosNota().mostraTransporte(d, contexto().FatModNf, l.ModoEdicaoNota == QLatin1String("I"),
                                                    textoChaveNota(notas), TransportadorasLista(notas.banco()));
    GravaDadosTransporte(notas, notas3, d, ok);
    return ok;
}

void registraTransporteNota()
{
    etapasGravacaoNota().Transporte.prepara = [](MovFaturaLogica& l) { return MostraTransporteNota(l); };
}

} // namespace krav
