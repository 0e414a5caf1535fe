import { renderToStaticMarkup } from "react-dom/server";
import { bench, describe } from "vitest";
import { BreaksChart } from "./BreaksChart";
import { chartGeometry } from "./chart";

// The report redraws the chart on every hover; a 30-day chart must stay far below 5 ms.
const days = Array.from({ length: 30 }, (_, i) => ({
  day: `2024-03-${String(i + 1).padStart(2, "0")}`,
  breaksShown: 6,
  breaksDone: i % 7,
  remindersDone: 2,
  focusMinutes: 50,
}));

describe("breaks chart, 30 days", () => {
  bench("geometry", () => {
    chartGeometry(days, false);
  });
  bench("small chart rendered", () => {
    renderToStaticMarkup(<BreaksChart days={days} />);
  });
  bench("large chart rendered", () => {
    renderToStaticMarkup(<BreaksChart days={days} large />);
  });
});
