// English-to-Hinglish entries for the reminder phrases. The keys are the English
// texts exactly as the phrase helpers pass them to translate.

export const reminderPhrasesHinglish: Readonly<Record<string, string>> = {
  Today: "Aaj",
  Tomorrow: "Kal",
  "After your call · or {0}": "Call ke baad · ya {0}",
  "Every day at {0}": "Roz {0}",
  "Weekdays at {0}": "Somvaar se Shukravaar {0}",
  "Every {0} at {1}": "Har {0} {1}",
  "Every month on the {0} at {1}": "Har mahine {0} ko {1}",
  "Every other day at {0}": "Har doosre din {0}",
  "Every {0} days at {1}": "Har {0} din {1}",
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
