#include "model/znAttrDict.h"

#include <type_traits>
#include <utility>

#include "model/znConvert.h"

namespace zr {

// Captions and defaults are the system's own texts, kept byte for byte (misspellings, the Latin
// "B" of "Bремя" and the trailing blank of ServiceMode's caption included).

constexpr std::array<TAttrRecord, 11> AppAttrs = {{
    {"Name", "Название приложения", "Приложение", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Status", "Статус приложения", "0", 3, 1, 1},
    {"ActMode", "Действующий режим приложения", "1", 3, 1, 1},
    {"ReqMode", "Запрашиваемый режим приложения", "1", 3, 2, 1},
    {"AppID", "Оригинальный идентификатор приложения", "0", 1, 1, 2},
    {"Version", "Версия структуры файла приложения", "3", 0, 0, 1},
    {"ProcN", "Количество процессоров в приложении", "1", 1, 0, 1},
    {"OrderN", "Маскимальный порядковый номер компонента приложения", "0", 1, 0, 1},
    {"FileStr", "Путь к файлу приложения", "", 0, 0, 1},
    {"TimeUnit", "Единица измерения времени", "мин", 0, 0, 1},
}};

constexpr std::array<TAttrRecord, 38> ProcAttrs = {{
    {"Name", "Название процессора", "Процессор", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Status", "Статус процессора", "0", 3, 1, 1},
    {"Order", "Порядковый номер", "0", 1, 0, 1},
    {"ActMode", "Действующий режим процессора", "1", 3, 1, 1},
    {"ReqMode", "Запрашиваемый режим процессора", "1", 3, 2, 1},
    {"ProcID", "Оригинальный идентификатор процессора", "0", 1, 1, 2},
    {"ProcPeriod", "Период пересчета процессора, мин", "1", 2, 1, 1},
    {"ProcPeriodSteps", "Период пересчета процессора, в тактах", "1", 2, 2, 1},
    {"PVOrderN", "Текущий порядковый номер переменных", "0", 1, 0, 0},
    {"InitInnoToZero", "Флаг нулевой идентификации при загрузке н.у.", "True", 4, 2, 1},
    {"VesCV", "Вес CV относительно MV при расчете управлений", "10", 2, 2, 1},
    {"Penalty", "Штрафной коэффициент для расчета cost", "15", 2, 2, 1},
    {"KPIPr", "Индикатор производительности", "0", 2, 1, 1},
    {"ReCalcOn", "Флаг принудительного периодического пересчета MV с периодом timeReCalc", "False", 4, 2, 1},
    {"EFN", "Колличество косвенных вычислений", "0", 1, 1, 1},
    {"VSN", "Колличество наборов переменных", "0", 1, 1, 1},
    {"TunN", "Колличество конфигураций", "0", 1, 1, 1},
    {"RSN", "Колличество наборов правил", "0", 1, 1, 1},
    {"MnemoN", "Колличество мнемосхем", "0", 1, 1, 1},
    {"ScriptN", "Колличество скриптов", "0", 1, 1, 1},
    {"PVN", "Колличество переменных", "0", 1, 1, 1},
    {"ServerN", "Колличество серверов", "0", 1, 1, 1},
    {"WDServerID", "Номер сервера связанного со сторожевым таймером процессора", "0", 1, 1, 1},
    {"CurAliveTime", "Текущее время ожидания сторожа процессора, в тактах", "0", 1, 1, 1},
    {"IsAliveTag", "Тэг сторожа процессора на чтение", "", 0, 1, 1},
    {"ItIsAliveTag", "Тэг сторожа процессора на запись", "", 0, 1, 1},
    {"IsAlive", "Значение сторожевого таймера процессора (запись)", "0", 1, 1, 1},
    {"HeIsAlive", "Значение сторожевого таймера процессора (чтение)", "0", 1, 1, 1},
    {"AliveTime", "Предельное время ожиания связи с РСУ", "10", 1, 2, 1},
    {"TimeStep", "", "1", 1, 0, 0},
    {"ControlLimOut", "Колличество переменных вышедших за пределы", "0", 1, 1, 1},
    {"ControlMode", "Режим управления", "0", 1, 1, 1},
    {"OptDirectChanged", "Флаг изменения направления оптимизации косвенной переменной", "True", 4, 1, 0},
    {"DBorder", "Индекс процессора в БД", "-1", 1, 1, 0},
    {"ProcTimer", "Колличество тактов до просчета процессора", "1", 1, 1, 0},
    {"TimerWaitingActiveVS", "Счетчик ожидания активных наборов, в тактах", "0", 1, 2, 1},
    {"LastTimeCalc", "Последнее время просчета процессора", "0", 2, 1, 0},
}};

constexpr std::array<TAttrRecord, 16> VarSetAttrs = {{
    {"Name", "Название набора", "Набор", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Status", "Статус набора", "0", 3, 1, 1},
    {"Order", "Порядковый номер", "0", 1, 0, 1},
    {"ActMode", "Действующий режим набора", "1", 3, 1, 1},
    {"ReqMode", "Запрашиваемый режим набора", "1", 3, 2, 1},
    {"VarN", "Колличество переменных", "0", 1, 1, 1},
    {"CVN", "Колличество переменных CV", "0", 1, 1, 1},
    {"MVN", "Колличество переменных MV", "0", 1, 1, 1},
    {"DVN", "Колличество переменных DV", "0", 1, 1, 1},
    {"POVN", "Колличество переменных POV", "0", 1, 1, 1},
    {"UVN", "Колличество переменных UV", "0", 1, 1, 1},
    {"KPIVS", "Индикатор производительности", "0", 2, 1, 1},
    {"VSEssential", "Значимость набора", "0", 3, 2, 1},
    {"DBorder", "Индекс набора в БД", "-1", 1, 0, 0},
    {"TimerWaitingVS", "Счетчик ожидания активных MV, в тактах", "0", 1, 1, 1},
}};

constexpr std::array<TAttrRecord, 15> FormulaAttrs = {{
    {"Name", "Название косвенного измерения", "EF", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Status", "Статус набора", "0", 3, 1, 1},
    {"Order", "Порядковый номер", "0", 1, 0, 1},
    {"ActMode", "Действующий режим косв. измерения", "1", 3, 1, 1},
    {"ReqMode", "Запрашиваемый режим косв. измерения", "1", 3, 2, 1},
    {"OptimizationDirect", "Направление оптимизации", "0", 3, 2, 1},
    {"OptimizationActive", "Режим оптимизации (включена/выключена)", "False", 4, 2, 1},
    {"Output", "Значение выхода", "0", 2, 1, 1},
    {"PVNum", "Колличество переменных в модели", "0", 1, 1, 1},
    {"DBOrder", "Индекс косвенного измерения в БД", "-1", 1, 1, 0},
    {"C", "Свободный член", "0", 2, 1, 1},
    {"OutputOrder", "Свободный член", "0", 2, 1, 1},
    {"OutputDBid", "Свободный член", "0", 2, 1, 1},
    {"Typ", "Свободный член", "0", 3, 1, 1},
}};

constexpr std::array<TAttrRecord, 5> RuleSetAttrs = {{
    {"Name", "Название набора правил", "RS", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Order", "Порядковый номер", "0", 1, 0, 1},
    {"ActMode", "Режим работы", "0", 3, 2, 1},
    {"NRule", "Колличество правил в наборе", "0", 1, 1, 1},
}};

constexpr std::array<TAttrRecord, 5> RuleAttrs = {{
    {"Name", "Название правила", "Rule", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"ActMode", "Режим работы", "0", 3, 2, 1},
    {"ResultA", "Результат асцендента", "False", 4, 1, 1},
    {"ResultC", "Результат консеквента", "False", 4, 1, 1},
}};

constexpr std::array<TAttrRecord, 4> ShortAttrs = {{
    {"Name", "Название косвенного измерения", "EF", 0, 1, 2},
    {"Comment", "Комментарий", "", 0, 2, 2},
    {"Order", "Порядковый номер", "0", 1, 0, 1},
    {"ActMode", "Режим работы", "0", 3, 2, 1},
}};

constexpr std::array<TAttrRecordVar, 116> VarAttrs = {{
    {{"Name", "Название переменной", "Var", 0, 1, 2}, 6},
    {{"UnitStr", "Ед. изм.", "", 0, 2, 1}, 6},
    {{"Comment", "Комментарий", "", 0, 2, 2}, 6},
    {{"Order", "", "-1", 1, 0, 1}, 6},
    {{"IO", "Тип переменной", "B", 3, 2, 1}, 6},
    {{"Role", "Роль в системе", "UV", 3, 1, 1}, 6},
    {{"EventType", "Событие", "0", 3, 1, 1}, 6},
    {{"Hidden", "Скрытая переменная", "false", 4, 2, 1}, 6},
    {{"Value", "Значение параметра", "0", 2, 0, 0}, 6},
    {{"ValueStatus", "Статус переменной", "Zero", 3, 1, 1}, 6},
    {{"ProcValue", "Измеренное значение", "0", 2, 2, 1}, 6},
    {{"CalcValue", "Рассчитанное значение", "0", 2, 1, 1}, 3},
    {{"CorrValue", "Скорректированное значение", "0", 2, 1, 1}, 1},
    {{"OldValue", "Предыдущее значение", "0", 2, 0, 0}, 6},
    {{"SSvalue", "Установившееся значение", "0", 2, 1, 1}, 3},
    {{"SV", "Задание (уставка)", "0", 2, 2, 1}, 1},
    {{"FV", "Промежуточное значение", "0", 2, 0, 0}, 1},
    {{"EV", "Ошибка регулирования", "0", 2, 1, 1}, 1},
    {{"LimitMin", "Мин. предел", "-1000", 2, 2, 1}, 3},
    {{"LimitMax", "Макс. предел", "1000", 2, 2, 1}, 3},
    {{"SoftDeltaMin", "\"Мягкая\" граница снизу", "0", 2, 2, 1}, 1},
    {{"SoftDeltaMax", "\"Мягкая\" граница сверху", "0", 2, 2, 1}, 1},
    {{"Limited", "Исп-ть ограничения", "true", 4, 2, 1}, 3},
    {{"TrendMin", "Минимум для трендов", "0", 2, 0, 1}, 6},
    {{"TrendMax", "Максимум для трендов", "100", 2, 0, 1}, 6},
    {{"ControlMin", "Нижний предел для управления (скользящий)", "-1000", 2, 1, 1}, 3},
    {{"ControlMax", "Верхний предел для управления (скользящий)", "1000", 2, 1, 1}, 3},
    {{"ControlL", "Нижний предел для управления", "-1000", 2, 2, 1}, 3},
    {{"ControlH", "Верхний предел для управления", "1000", 2, 2, 1}, 3},
    {{"ValidHL", "Верхнее ограничение измеренного значения", "1000", 2, 2, 1}, 4},
    {{"ValidLL", "Нижнее ограничение измеренного значения", "-1000", 2, 2, 1}, 4},
    {{"Move", "Приращение (для CV и MV)", "0", 2, 1, 1}, 0},
    {{"MaxMoveUp", "Макс. приращение вверх (для MV и CV)", "100", 2, 2, 1}, 3},
    {{"MaxMoveDown", "Макс. приращение вниз (для MV и CV)", "100", 2, 2, 1}, 3},
    {{"MinMove", "Мин. приращение (для MV)", "0", 2, 2, 1}, 0},
    {{"MoveControl", "Контролировать мин. приращения (для MV)", "false", 4, 2, 1}, 0},
    {{"TimeLimit", "Время для определения активности", "10000", 2, 2, 1}, 1},
    {{"TimeLimitLeft", "Оставшееся время", "10000", 2, 1, 1}, 1},
    {{"PredictionValue", "Прогноз на следующий шаг", "0", 2, 1, 1}, 1},
    {{"PredictionError", "Ошибка прогноза", "0", 2, 1, 1}, 3},
    {{"PredictionRaw", "Калиброванное прогнозное значение", "0", 2, 1, 1}, 3},
    {{"Innovation", "Смещение для прогноза", "0", 2, 1, 1}, 1},
    {{"PredictionControl", "Исп-ть прогноз", "false", 4, 2, 1}, 1},
    {{"CalibrationMaxLimit", "Предел, при котором происходит калибровка", "100", 2, 1, 1}, 1},
    {{"KalmanSpeed", "Коэффициент фильтра Калмана", "0.2", 2, 1, 1}, 6},
    {{"CalibrationStatus", "Тип калибровки", "2", 3, 2, 1}, 1},
    {{"CalibrationHiLimitAction", "Clamp при превышении", "true", 4, 1, 1}, 1},
    {{"CalibrationLoLimitAction", "Clamp при снижении", "true", 4, 1, 1}, 1},
    {{"CalibrationHiLimit", "величина Clamp при превышении", "0.01", 2, 2, 1}, 1},
    {{"CalibrationLoLimit", "величина Clamp при снижении", "0.01", 2, 2, 1}, 1},
    {{"MaxInnovationSize", "максимальное значение смещения", "100", 2, 2, 1}, 1},
    {{"Average", "Скользящее среднее", "0", 2, 0, 0}, 1},
    {{"AverageTime", "Диапазон скольжения", "10", 1, 2, 1}, 6},
    {{"AlarmH", "Выход за верхнюю уставку", "false", 4, 1, 1}, 3},
    {{"AlarmL", "Выход за нижнюю уставку", "false", 4, 1, 1}, 3},
    {{"ActMode", "Режим переменной (действующий)", "inactive", 3, 1, 1}, 6},
    {{"ReqMode", "Режим переменной (запрос на изменение)", "inactive", 3, 2, 1}, 6},
    {{"Priority", "Приоритет при управлении (для MV)", "1", 2, 2, 1}, 0},
    {{"PriorityCV", "Приоритет контролируемой переменной (для CV)", "1", 2, 2, 1}, 1},
    {{"XFactor", "X-фактор", "1", 2, 0, 1}, 1},
    {{"tr", "Bремя регулирования, прогноз вывода на установившееся значение", "0", 2, 1, 1}, 1},
    {{"DeviationHi", "Максимальное допустимое изменение", "100", 2, 2, 1}, 3},
    {{"DeviationLow", "Минимальное необходимое изменение", "0", 2, 2, 1}, 3},
    {{"ValidateTime", "Время ожидания возврата", "10000", 2, 2, 1}, 3},
    {{"LabMode", "Режим обновления для лабораторных данных", "false", 4, 2, 1}, 1},
    {{"LabPeriod", "Предельное ожидание нового обновления лабораторных данных", "10000", 2, 2, 1}, 1},
    {{"LabLeft", "Ожидание нового обновления лабораторных данных", "0", 2, 1, 1}, 1},
    {{"LabLastValue", "Последнее принятое лабораторное значение", "0", 2, 2, 1}, 1},
    {{"LabTime", "Дата и время последнего обновления", "44562,0000115741", 2, 2, 1}, 1},
    {{"AverageControl", "Расчет скользящего среднего", "false", 4, 0, 1}, 1},
    {{"HLcontrol", "Контроль уст-ки по верхнему пределу", "false", 4, 0, 1}, 6},
    {{"LLcontrol", "Контроль уст-ки по нижнему пределу", "false", 4, 0, 1}, 6},
    {{"LimitStatus", "Статус работы тега по ограничениям", "Normal", 3, 0, 1}, 6},
    {{"Trajectory", "Прогнозируемая траетория выхода MV и CV на заданный период", "", 5, 0, 0}, 3},
    {{"WDStatus", "Состояние MV для сторожевого устройства", "Fail", 3, 0, 1}, 0},
    {{"HealthStatus", "Состояние работоспособности тега", "false", 4, 1, 1}, 6},
    {{"MVOutput", "Выходное значение управления из системы", "0", 2, 0, 1}, 0},
    {{"OutputError", "Предел значения разницы управления из СУУТП и РСУ", "0", 2, 2, 1}, 0},
    {{"OutputErrorAction", "Действие при превышения разницы управления в РСУ и СУУТП", "Ignore", 3, 2, 1}, 0},
    {{"VarStatus", "Состояние переменной после проверки", "off", 3, 1, 1}, 6},
    {{"TimeFilter", "Постоянная времени фильтра для входного измерения (мин)", "0", 1, 0, 1}, 1},
    {{"LabHiLimit", "Максимальное допустимое значение лабораторного анализа", "1000", 2, 2, 1}, 1},
    {{"LabLoLimit", "Минимальное допустимое значение лабораторного анализа", "-1000", 2, 2, 1}, 1},
    {{"LabValue", "Значение лабораторного анализа", "0", 2, 2, 1}, 1},
    {{"LabUpdateStatus", "Режим обновления лабораторных данных:", "None", 3, 1, 1}, 1},
    {{"CalibrationControl", "Флаг для отключения калибровки (игнорирование)", "True", 4, 2, 1}, 1},
    {{"ServiceMode", "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV ", "True", 4, 2, 1}, 6},
    {{"LabValidationStatus", "Флаг указывает на неправильные значения для обновления лабораторных данных",
      "Ok", 3, 1, 1},
     1},
    {{"LabUpdateRequest", "Флаг запроса на обновление лабораторных данных", "None", 3, 2, 1}, 1},
    {{"FlagLimitDev", "Флаг выхода отклонения переменной за пределы", "false", 4, 0, 1}, 1},
    {{"LabUpdateTime", "Время последнего принятого значения лабораторного анализа для ВА", "0", 0, 1, 1}, 1},
    {{"OldCorrValue", "Предыдущее скорректированное значение", "0", 2, 1, 1}, 1},
    {{"ProcAverage", "Предыдущее измеренное ср. значение", "0", 2, 1, 1}, 1},
    {{"CalcAverage", "Среднее рассчитанное ср. значение", "0", 2, 1, 1}, 3},
    {{"CorrAverage", "Среднее скорректированное ср. значение", "0", 2, 1, 1}, 1},
    {{"OldProcAverage", "Предыдущее измеренное среднее", "0", 2, 1, 1}, 1},
    {{"OldCalcAverage", "Предыдущее рассчитанное среднее", "0", 2, 1, 1}, 3},
    {{"OldCorrAverage", "Предыдущее скорректированное среднее", "0", 2, 1, 1}, 1},
    {{"SSdetected", "Идентифицирован установившийся режим", "0", 4, 1, 1}, 1},
    {{"InitValue", "Начальное знечение", "0", 2, 2, 1}, 6},
    {{"OptimizationDirect", "Условие оптимизации", "3", 3, 2, 1}, 1},
    {{"Penalty", "Штраф за превышение пределов(для CV)", "10", 2, 2, 1}, 1},
    {{"WDAction", "Действие в случае неисправности контура управления MV", "ShedMV", 3, 2, 1}, 0},
    {{"DBOrder", "Порядковый номер для базы данных", "0", 1, 0, 0}, 6},
    {{"TimerFreze", "Таймер считающий заморозку переменной", "0", 1, 0, 1}, 6},
    {{"TimerAcceleration", "Таймер считающий ускорение переменной", "0", 1, 0, 1}, 6},
    {{"LabCalibrationOldVal", "Значение ProcValue при калибровке Лаб.Анализов", "0", 2, 0, 1}, 6},
    {{"SSedge", "Коэффициента порога установившегося режима", "0.05", 2, 2, 1}, 1},
    {{"InnovationRate", "Коэффициент смещения", "1", 2, 2, 1}, 1},
    {{"OldProcValue", "Предыдущее измеренное значение", "0", 2, 2, 1}, 6},
    {{"OldCalcValue", "Предыдущее рассчитанное значение", "0", 2, 1, 1}, 3},
    {{"bias", "Отклонение виртуального анализатора (для лаб. переменных)", "0", 2, 2, 1}, 6},
    {{"predictionSSValue", "", "0", 2, 1, 0}, 1},
    {{"predictionT", "", "0", 2, 1, 0}, 1},
    // The node's place on the dependency graph, so a saved application keeps its drawing.
    {{"x", "Положение на графе связей по горизонтали", "0", 1, 2, 1}, 6},
    {{"y", "Положение на графе связей по вертикали", "0", 1, 2, 1}, 6},
}};

namespace {

constexpr std::string_view kValueLetters = "sircba";
constexpr std::string_view kAccessLetters = "hra";

// Each text must survive a line of the settings files: no separator, no line break, and a key
// that the loader cannot take for a comment or a view directive.
constexpr bool FitsLine(std::string_view text) {
  return text.find_first_of("|\r\n") == std::string_view::npos;
}

template <class Row, std::size_t N> constexpr bool RowsFitFiles(const std::array<Row, N> &table) {
  for (const Row &r : table) {
    if (r.Name.empty() || r.Name[0] == '/' || r.Name[0] == '+' || r.Name[0] == '-') return false;
    if (!FitsLine(r.Name) || !FitsLine(r.Caption) || !FitsLine(r.Default)) return false;
    if (r.ValueType >= kValueLetters.size() || r.Access >= kAccessLetters.size() || r.Store > 2) return false;
    if constexpr (std::is_same_v<Row, TAttrRecordVar>)
      if (r.Roles > 6) return false;
  }
  return true;
}

static_assert(RowsFitFiles(AppAttrs) && RowsFitFiles(ProcAttrs) && RowsFitFiles(VarSetAttrs) &&
              RowsFitFiles(FormulaAttrs) && RowsFitFiles(RuleSetAttrs) && RowsFitFiles(RuleAttrs) &&
              RowsFitFiles(ShortAttrs) && RowsFitFiles(VarAttrs));

template <class Row, std::size_t N>
std::optional<Row> FindIn(const std::array<Row, N> &table, std::string_view name) {
  for (const Row &r : table)
    if (EqualsAsciiNoCase(r.Name, name)) return r;
  return std::nullopt;
}

// An empty field would shift the following ones one column to the left when the file is read.
std::string_view FieldText(std::string_view text) {
  return text.empty() ? std::string_view(" ") : text;
}

std::string TypeCode(const TAttrRecord &r) {
  return {kValueLetters[r.ValueType], kAccessLetters[r.Access]};
}

std::string TypeCode(const TAttrRecordVar &r) {
  std::string code{kValueLetters[r.ValueType], kAccessLetters[r.Access]};
  code += AttrForMV(r) ? '+' : '-';
  code += AttrForCV(r) ? '+' : '-';
  code += AttrForDV(r) ? '+' : '-';
  return code;
}

template <class Row, std::size_t N>
SettingsFile MakeFile(std::string fileName, const std::array<Row, N> &table,
                      std::string_view writableKey = {}) {
  SettingsFile file{std::move(fileName),
                    "// Generated by gensettings from the attribute dictionary; do not edit.\n"};
  for (const Row &r : table) {
    std::string code = TypeCode(r);
    if (!writableKey.empty() && r.Name == writableKey) code[1] = 'a';
    file.Text.append(r.Name).append("|");
    file.Text.append(FieldText(r.Caption)).append("|");
    file.Text.append(FieldText(r.Default)).append("|");
    file.Text.append(code).append("\n");
  }
  return file;
}

} // namespace

std::optional<TAttrRecord> FindAppAttr(std::string_view name) {
  return FindIn(AppAttrs, name);
}
std::optional<TAttrRecord> FindProcAttr(std::string_view name) {
  return FindIn(ProcAttrs, name);
}
std::optional<TAttrRecord> FindVarSetAttr(std::string_view name) {
  return FindIn(VarSetAttrs, name);
}
std::optional<TAttrRecord> FindFormulaAttr(std::string_view name) {
  return FindIn(FormulaAttrs, name);
}
std::optional<TAttrRecord> FindRuleSetAttr(std::string_view name) {
  return FindIn(RuleSetAttrs, name);
}
std::optional<TAttrRecord> FindShortAttr(std::string_view name) {
  return FindIn(ShortAttrs, name);
}
std::optional<TAttrRecordVar> FindVarAttr(std::string_view name) {
  return FindIn(VarAttrs, name);
}

bool AttrForCV(const TAttrRecordVar &r) {
  return r.Roles == 1 || r.Roles == 3 || r.Roles == 4 || r.Roles == 6;
}
bool AttrForDV(const TAttrRecordVar &r) {
  return r.Roles == 2 || r.Roles == 4 || r.Roles == 5 || r.Roles == 6;
}
bool AttrForMV(const TAttrRecordVar &r) {
  return r.Roles == 0 || r.Roles == 3 || r.Roles == 5 || r.Roles == 6;
}

std::vector<SettingsFile> GenerateSettingsFiles() {
  std::vector<SettingsFile> files;
  files.push_back(MakeFile("p2var.ini", VarAttrs));
  files.push_back(MakeFile("p2vs.ini", VarSetAttrs));
  // The processor watchdog's echo link writes "heisalive" through the checked setter, which
  // refuses read-only keys; a refused echo would shed a watched processor.
  files.push_back(MakeFile("p2proc.ini", ProcAttrs, "HeIsAlive"));
  files.push_back(MakeFile("p2ef.ini", FormulaAttrs));
  files.push_back(MakeFile("p2rs.ini", RuleSetAttrs));
  return files;
}

} // namespace zr
