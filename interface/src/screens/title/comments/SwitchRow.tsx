import { useId } from 'react';
import { Pressable } from '../../../shell/Pressable';
import { colors, motion } from '../../../shell/theme';

interface SwitchRowProps {
  label: string;
  on: boolean;
  onChange: (on: boolean) => void;
}

// The label at the right end, the switch at the left; an "on" knob moves towards the left too.
export function SwitchRow({ label, on, onChange }: SwitchRowProps) {
  const labelId = useId();
  return (
    <div style={{ minHeight: 44, display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
      <span id={labelId} style={{ color: colors.muted }}>
        {label}
      </span>
      <Pressable
        role="switch"
        aria-checked={on}
        aria-labelledby={labelId}
        onPress={() => onChange(!on)}
        style={{
          width: 44,
          height: 26,
          padding: 3,
          boxSizing: 'border-box',
          borderRadius: 13,
          background: on ? colors.brand : colors.border,
          display: 'flex',
          justifyContent: on ? 'flex-end' : 'flex-start',
          transition: `background ${motion.fast}ms`,
        }}
      >
        <span
          aria-hidden="true"
          style={{
            width: 20,
            height: 20,
            borderRadius: '50%',
            background: on ? colors.brandLight : colors.muted,
          }}
        />
      </Pressable>
    </div>
  );
}
