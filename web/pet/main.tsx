import { useEffect, useState } from "react";
import { startPage } from "../shared/startPage";
import { useLanguage } from "../shared/appearance";
import { translate } from "../shared/i18n";
import { activityFace, CharacterStage } from "./robot";

// Until the full pet page lands, the window shows Nilo greeting once and then
// standing about, so the drawing can be seen and measured.
function PetApp() {
  useLanguage();
  const [activity, setActivity] = useState("wave");
  const [reducedMotion, setReducedMotion] = useState(() => window.matchMedia("(prefers-reduced-motion: reduce)").matches);
  useEffect(() => {
    const query = window.matchMedia("(prefers-reduced-motion: reduce)");
    const follow = () => setReducedMotion(query.matches);
    query.addEventListener("change", follow);
    const done = setTimeout(() => setActivity("none"), 2000);
    return () => {
      query.removeEventListener("change", follow);
      clearTimeout(done);
    };
  }, []);
  return (
    <main
      className="pet-placeholder"
      aria-label={translate("Quick menu")}
      style={{ height: "100vh", display: "flex", alignItems: "flex-end", justifyContent: "center", paddingBottom: 4, boxSizing: "border-box" }}
    >
      <CharacterStage
        size={96}
        pose="stand"
        activity={activity}
        facing="front"
        expression={activityFace(activity) ?? "neutral"}
        glow="#b0c2c3"
        reducedMotion={reducedMotion}
        alive={!reducedMotion}
      />
    </main>
  );
}

void startPage("pet-window", () => <PetApp />);
