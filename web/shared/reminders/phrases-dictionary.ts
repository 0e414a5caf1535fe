// English-to-Hinglish entries for the reminder phrases. The keys are the English
// texts exactly as the phrase helpers pass them to translate.

export const reminderPhrasesHinglish: Readonly<Record<string, string>> = {
  Today: "Aaj",
  Tomorrow: "Kal",
  "After your call · or {0}": "Call ke baad · ya {0}",
  "Every day at {0}": "Roz {0} par",
  "Weekdays at {0}": "Weekdays mein {0} par",
  "Every {0} at {1}": "Har {0} {1} par",
  "Every month on the {0} at {1}": "Har mahine {0} tareekh ko {1} par",
  "Every other day at {0}": "Ek din chhod kar {0} par",
  "Every {0} days at {1}": "Har {0} din {1} par",
  "Every hour": "Har ghante",
  "Every {0} hours": "Har {0} ghante",
  "Every {0} minutes": "Har {0} minute",
  Sunday: "Ravivaar",
  Monday: "Somvaar",
  Tuesday: "Mangalvaar",
  Wednesday: "Budhvaar",
  Thursday: "Guruvaar",
  Friday: "Shukravaar",
  Saturday: "Shanivaar",
};
