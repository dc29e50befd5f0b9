export { Card } from "./Card";
export { ScoreGauge } from "./ScoreGauge";
export { InfoGrid, InfoRow } from "./InfoGrid";
export { Bar } from "./Bar";
export { StatusDot } from "./StatusDot";
export { Tag, Hint } from "./Tag";
export { Sparkline } from "./Sparkline";
export { NewspaperColumns } from "./NewspaperColumns";
