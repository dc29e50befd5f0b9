// The short chip word of one elevation gain.
export const gainKeywords = ["温度", "风扇", "SMART", "TPM", "BitLocker", "安全启动", "传感器", "磁盘", "电池", "序列号"];

const CUT_CHARS = ["/", "／", "（", "(", "·", ",", "，", ":", "：", "、"];

export function gainKeyword(text: string): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  let best = "";
  let bestAt = Infinity;
  for (const keyword of gainKeywords) {
    const at = trimmed.indexOf(keyword);
    if (at >= 0 && at < bestAt) {
      best = keyword;
      bestAt = at;
    }
  }
  if (best) return best;
  let cut = trimmed.length;
  for (const c of CUT_CHARS) {
    const at = trimmed.indexOf(c);
    if (at >= 0 && at < cut) cut = at;
  }
  const head = trimmed.slice(0, cut).trim() || trimmed;
  return Array.from(head).slice(0, 6).join("");
}

/** Chip words of the gains, in order, without empty words and repeats. */
export function gainWords(gains: readonly string[]): string[] {
  const words: string[] = [];
  for (const g of gains) {
    const w = gainKeyword(typeof g === "string" ? g : "");
    if (w && !words.includes(w)) words.push(w);
  }
  return words;
}
