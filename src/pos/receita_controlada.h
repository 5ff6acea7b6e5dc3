#pragma once
// "SNGPC": the prescription data of a controlled-medicine item, one
// `notai2` row per item. The row exists from the moment the dialog opens
// (with the two states "RS"), so an item always has one; "OK" writes what
// was typed. The list boxes show their whole texts and store the item's
// code, the form the controlled-medicine export carries.

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace krav {

class Banco;

/// The item the data belong to.
struct ChaveItemReceita {
    int filial = 0, numNota = 0, tipoNota = 1, cliente = 0;
    QDate entrada;
    int numItem = 0;
};

/// The fixed lists of the dialog, in their order.
const QStringList& TiposReceita();        ///< "1 - Receita de Controle Especial ..." .. "4 - ...", " "
const QStringList& ConselhosProfissionais(); ///< "CRM", "CRMV", "CRO"
const QStringList& EstadosConselho();     ///< "RS", then the other 26 in order
const QStringList& EstadosExpedidor();    ///< as above, then " "
const QStringList& UsosMedicamento();     ///< "1 - Humano", "2 - Veterinário"
const QStringList& TiposDocumento();      ///< 20 kinds, "2    CARTEIRA DE IDENTIDADE", with the empty items
const QStringList& OrgaosExpedidores();   ///< 52 bodies in groups, "SSP - SECRETARIA ...", with the empty items

/// A list item's stored code: its first word ("1", "2", "SSP", "RS");
/// empty for an empty item.
QString CodigoItemReceita(const QString& item);
/// The item of `lista` a stored value stands for: its code, or a whole
/// text stored as it was listed; -1 for none.
int ItemReceita(const QStringList& lista, const QString& guardado);

/// The row's values (codes as stored).
struct DadosReceita {
    QString tipoReceita, numeroReceita;
    QDate dataReceita;
    QString nomeMedico, conselho, ufConselho;
    int numRegistroProf = 0;
    QString usoMedicamento, nomeComprador, tipoDocumento, numeroDocumento, orgaoExpedidor, ufExpedidor;
};

/// Showing: the item's row, appended and written at once with "RS" in
/// both states when it is missing.
DadosReceita AbreDadosReceita(Banco& b, const ChaveItemReceita& k);
/// "OK": the row written with `d`.
void GravaDadosReceita(Banco& b, const ChaveItemReceita& k, const DadosReceita& d);

/// The dialog on the item; true when "OK" wrote it.
bool MostraRecebeDadosSngpc(Banco& b, const ChaveItemReceita& k);

} // namespace krav
