#pragma once
// The client registry's two text listings, each a configuration of the
// text-listing frame (print/listagem_texto.h): the complete registry
// (five rows per client, by code or by name) and the clients by city (two
// rows per client under state and city headers, with a chooser of cities).
// The logic classes hold the screens' values and run without a window.

#include "data/dataset.h"
#include "print/listagem_texto.h"

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace krav {

class MotorImpressao;

/// A code bound typed in a six-digit edit: a whole number, else nothing.
std::optional<qint64> limiteCodigo(const QString& texto);

/// "RELATORIO DE CLIENTES", or of suppliers while SistemaDuplicata is "1".
QString tituloRelCadCliFor();

/// The complete listing's layout (132 columns, the five-row block).
ConfigListagem configRelCadCliFor();
/// The listing by city's layout (136 columns); state headers when `porEstado`.
ConfigListagem configRelClientesPorCidade(bool porEstado);

class RelCadCliForLogica {
public:
    enum Ordem { Alfabetica = 0, Codigo = 1 };
    static inline const QString NomeInicialPadrao = QString(22, QLatin1Char('A'));
    static inline const QString NomeFinalPadrao = QString(25, QLatin1Char('Z'));

    int ordem = Alfabetica;
    QString nomeInicial = NomeInicialPadrao;
    QString nomeFinal = NomeFinalPadrao;
    QString codigoInicial = QStringLiteral("000000");
    QString codigoFinal = QStringLiteral("999999");
    bool imprimeInativos = true;

    bool nomesHabilitados() const { return ordem == Alfabetica; }
    /// Refuses bounds that are not whole numbers (told to the user), then
    /// runs the listing. True when it printed: the screen then closes.
    bool btnOKClick(MotorImpressao& motor);

    /// The walk the listing makes, ranged on its index; valid until the next call.
    DataSet& abreDados(qint64 codIni, qint64 codFim);

private:
    std::unique_ptr<Table> clifor_;
};

/// The city chooser: every distinct city of the registry and the ones chosen.
class EscolhaCidades {
public:
    QStringList disponiveis;
    QStringList escolhidas;
    int atual = 0;  ///< current row of the available list

    void carrega(Banco& banco);
    /// ">": adds the current city unless already chosen, then moves to the next.
    void adiciona();
    void adicionaTodas();
    void limpa() { escolhidas.clear(); }
    void remove(int i);
    /// Incremental search: the first city starting with `texto`, without case.
    void localiza(const QString& texto);
    /// The cities that bind the listing: none when none or all are chosen.
    QStringList filtro() const;
};

class RelClientesPorCidadeLogica {
public:
    QString codigoInicial = QStringLiteral("000000");
    QString codigoFinal = QStringLiteral("999999");
    static inline const QString CidadeFinalPadrao = QString(31, QLatin1Char('z'));
    static inline const QString NomeFinalPadrao = QString(27, QLatin1Char('z'));
    QString cidadeInicial;
    QString cidadeFinal = CidadeFinalPadrao;
    QString nomeInicial;
    QString nomeFinal = NomeFinalPadrao;
    QString estado;
    bool imprimeInativos = true;
    bool separaPorEstado = false;
    EscolhaCidades cidades;

    bool Button1Click(MotorImpressao& motor);
    /// The listing's query, bound and ready to open.
    Query& preparaConsulta(qint64 codIni, qint64 codFim);

private:
    std::unique_ptr<Query> consulta_;
};

// ---- the screens -------------------------------------------------------------

class TFoRelCadCliFor : public QDialog {
    Q_OBJECT
public:
    explicit TFoRelCadCliFor(QWidget* pai = nullptr);
    RelCadCliForLogica logica;

    QComboBox* ComboBox1;
    QLineEdit* EdNomeIni;
    QLineEdit* EdNomeFim;
    QLineEdit* EdCodIni;
    QLineEdit* EdCodFim;
    QCheckBox* CbInativos;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

private:
    void ComboBox1Change();
    void btnOKClick();
};

class TfoRelClientesPorCidade : public QDialog {
    Q_OBJECT
public:
    explicit TfoRelClientesPorCidade(QWidget* pai = nullptr);
    RelClientesPorCidadeLogica logica;

    QLineEdit* EdCodIni;
    QLineEdit* EdCodFim;
    QLineEdit* EdCidIni;
    QLineEdit* EdCidFim;
    QLineEdit* EdNomeIni;
    QLineEdit* EdNomeFim;
    QLineEdit* EdEstado;
    QCheckBox* CbInativos;
    QCheckBox* CbPorEstado;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Btn_FiltroCidades;
    QWidget* PainelCidades;
    QLineEdit* EdLocalizar;
    QListWidget* DBGrid1;  ///< available cities
    QListWidget* DBGrid2;  ///< chosen cities

private:
    void Btn_FiltroCidadesClick();
    void mostraCidades();
    void Button1Click();
    QPoint posicaoAnterior_;
};

void registraFormulariosRelClientes();

} // namespace krav
